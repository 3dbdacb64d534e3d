/*
 * Runs the guided key test as a per-frame state machine fed by OnSampleSet. Phase 0 fills a
 * per-slot buffer with the noise window and judges it. Phase 1 looks for a long enough streak
 * above the compare value on the key under test. Phase 2 waits for a quiet streak or the attempt's
 * frame limit before the next attempt or key. Results go into the KeyTestResults entry at
 * testedCount, raw samples into m_record, and every table change through setCell, whose revision
 * count tells views when to redraw. SetPacing must precede Start for a new pacing to apply.
 */
#include "KeyTestRun.h"

#include "KeyFigures.h"
#include "SuggestedThreshold.h"
#include "model/SampleSet.h"

#include <algorithm>
#include <cstdlib>

using namespace KeyTestColour;

namespace {

int channelCount(const SampleSet &set)
{
    return std::min<int>(set.channelCount, SampleSet::kMaxChannels);
}

int sampleCount(const SampleSet &set)
{
    return std::clamp(set.sampleCount, 0, SampleSet::kMaxSamples);
}

} // namespace

QString StartSampleText(int64_t sample)
{
    return QStringLiteral("测试起点：第 %1 个样本").arg(sample);
}

void KeyTestRun::Start()
{
    m_running = true;
    m_pacing = m_nextPacing;
    // One stride serves both uses of the buffer, first the noise window and then the press streak
    // of the key under test, so each slot's region must hold the larger of the two.
    m_bufferStride = std::max(m_pacing.noiseFrames, m_pacing.pressStreak);
    m_buffer.assign(size_t(kMaxKeys) * size_t(m_bufferStride), 0);
    m_startSample = -1;
    m_phase = 0;
    m_noiseCount = 0;
}

int KeyTestRun::slotOf(const SampleSet &set, const KeyMap &keyMap, int key) const
{
    const int32_t channel = keyMap[key];
    for (int s = 0; s < channelCount(set); ++s)
        if (set.channelNumbers[s] == channel)
            return s;
    return -1;
}

// A key is testable only while its channel is among the set's channels and its slot is shown.
bool KeyTestRun::testable(const SampleSet &set, const KeyMap &keyMap, int key) const
{
    const int slot = slotOf(set, keyMap, key);
    return slot >= 0 && set.channelShown(slot);
}

int KeyTestRun::nextTestable(const SampleSet &set, const KeyMap &keyMap, int key) const
{
    // Returns channelCount when no key is left, which promptOrFinish takes as the end of the test.
    while (key < channelCount(set) && !testable(set, keyMap, key))
        ++key;
    return key;
}

int KeyTestRun::rowOf(int key, int channel)
{
    // A key that came into the mask after the rows were made gets its row now.
    if (m_rowOfKey[key] < 0) {
        m_rowOfKey[key] = int(m_rows.size());
        m_rows.emplace_back();
        setCell(m_rowOfKey[key], KeyColumn, QStringLiteral("Key%1").arg(key + 1), kKeyCells);
        setCell(m_rowOfKey[key], ChannelColumn, QStringLiteral("TK%1").arg(channel), kKeyCells);
    }
    return m_rowOfKey[key];
}

void KeyTestRun::setCell(int row, int column, const QString &text, uint32_t background)
{
    m_rows[row][column] = KeyTestCell{text, background, true};
    ++m_tableRevision;
}

bool KeyTestRun::OnSampleSet(const SampleSet &set, const KeyMap &keyMap, std::vector<KeyTestMessage> &messages)
{
    // Frame by frame, whatever the set's size: a phase that ends inside a set
    // hands the rest of it to the next phase, so the results do not depend on
    // how the reader happened to cut the stream.
    const int samples = sampleCount(set);
    // Stops at the frame on which the test finishes; the rest of the set is not looked at.
    for (int j = 0; j < samples && m_running; ++j) {
        if (m_phase == 0) {
            noiseStep(set, keyMap, j, messages);
        } else if (m_key < channelCount(set)) {
            // Checked on every frame, so a key that leaves the channel list or the mask
            // mid-attempt is given up at once, in either phase.
            if (!testable(set, keyMap, m_key))
                giveUpKey(set, keyMap, messages);
            else if (m_phase == 1)
                pressStep(set, keyMap, slotOf(set, keyMap, m_key), j, messages);
            else
                releaseStep(set, keyMap, slotOf(set, keyMap, m_key), j, messages);
        }
    }
    return !m_running;
}

void KeyTestRun::noiseStep(const SampleSet &set, const KeyMap &keyMap, int j, std::vector<KeyTestMessage> &messages)
{
    const int channels = channelCount(set);
    // The first noise frame fixes the start sample and rebuilds the table from the keys testable
    // at that moment.
    if (m_noiseCount == 0) {
        m_startSample = int64_t(set.sampleNumbers[j]);
        messages.push_back({QStringLiteral("数据计算中，请稍后！"), kWindowText});
        messages.push_back({StartSampleText(m_startSample), kWindowText});
        m_rows.clear();
        ++m_tableRevision;
        m_rowOfKey.fill(-1);
        for (int i = 0; i < channels; ++i)
            if (testable(set, keyMap, i))
                rowOf(i, keyMap[i]);
    }
    for (int s = 0; s < channels; ++s) {
        bufferOf(s)[m_noiseCount] = set.differenceValues[s][j];
        // Only the last noise frame's device thresholds remain; judgeNoise uses them for the
        // half-threshold check.
        m_noiseThresholds[s] = set.deviceThresholds[s];
    }
    ++m_noiseCount;
    if (m_noiseCount == uint32_t(m_pacing.noiseFrames))
        judgeNoise(set, keyMap, messages);
}

void KeyTestRun::judgeNoise(const SampleSet &set, const KeyMap &keyMap, std::vector<KeyTestMessage> &messages)
{
    const int window = m_pacing.noiseFrames;
    m_noiseCount = uint32_t(window) + 1;
    // The record's windows follow this run's pacing, and its noise is copied from the per-slot
    // buffer at the same stride.
    m_record.SetPacing(m_pacing);
    m_record.KeepNoise(set, m_buffer.data(), m_bufferStride, window);
    m_noiseMax.fill(0);
    m_noiseMin.fill(0);
    const int channels = channelCount(set);
    for (int i = 0; i < channels; ++i) {
        if (!testable(set, keyMap, i))
            continue;
        const int s = slotOf(set, keyMap, i);
        // Wide: 128 samples of 300 would wrap a 16-bit sum to a negative one.
        const int16_t *noise = bufferOf(s);
        int64_t sum = 0;
        int32_t largestAbs = 0;
        int16_t largest = noise[0];
        int16_t smallest = noise[0];
        for (int j = 0; j < window; ++j) {
            const int16_t d = noise[j];
            sum += d;
            largestAbs = std::max(largestAbs, std::abs(int32_t(d)));
            largest = std::max(largest, d);
            smallest = std::min(smallest, d);
        }
        m_noiseMax[s] = largest;
        m_noiseMin[s] = smallest;
        // Noisy when the window's sum exceeds the scaled limit (1280 over 128 frames, 2560 over
        // 256), or, with presets known, when any sample's magnitude exceeds half the slot's device
        // threshold: with a threshold of 200, a sample of -101 is enough.
        const bool noisy = sum > m_pacing.NoiseSumLimit() ||
                           (m_presetsKnown && uint32_t(largestAbs) > uint32_t(m_noiseThresholds[s] / 2));
        const uint32_t colour = noisy ? kRed : kGreen;
        if (noisy)
            messages.push_back({QStringLiteral("Key%1噪声过大，建议重新布线或者调整电源！").arg(i + 1), kRed});
        else
            messages.push_back({QStringLiteral("Key%1噪声正常！").arg(i + 1), kGreen});
        const int row = rowOf(i, keyMap[i]);
        setCell(row, NoiseMaxColumn, QString::number(largest), colour);
        setCell(row, NoiseMinColumn, QString::number(smallest), colour);
    }

    m_phase = 1;
    messages.push_back({QStringLiteral("开始单键测试，请根据提示操作！"), kWindowText});
    m_key = nextTestable(set, keyMap, 0);
    m_attempt = 0;
    m_runCount = 0;
    m_streak = 0;
    // Results are reset only here, so the previous test's results stay readable through the new
    // noise phase.
    m_results = KeyTestResults{};
    m_results.minimumThreshold = uint32_t(set.minimumThreshold);
    promptOrFinish(set, keyMap, messages);
}

void KeyTestRun::promptOrFinish(const SampleSet &set, const KeyMap &keyMap, std::vector<KeyTestMessage> &messages)
{
    m_runCount = 0;
    m_streak = 0;
    if (m_key < channelCount(set)) {
        m_phase = 1;
        // Every attempt, the first of a key included, starts with an empty look-back ring.
        m_record.BeginAttempt();
        const int slot = slotOf(set, keyMap, m_key);
        messages.push_back({QStringLiteral("开始Key%1第%2次测试，请按住该键！").arg(QString::number(m_key + 1), QString::number(m_attempt + 1)),
                            kWindowText, slot >= 0 ? int(set.channelNumbers[slot]) : -1});
        return;
    }
    messages.push_back({QStringLiteral("所有按键测试结束！"), kBlue});
    m_running = false;
}

uint32_t KeyTestRun::testedSlots(const SampleSet &set, const KeyMap &keyMap) const
{
    uint32_t mask = 0;
    for (int i = 0; i < channelCount(set); ++i)
        if (testable(set, keyMap, i))
            mask |= 1u << slotOf(set, keyMap, i);
    return mask;
}

void KeyTestRun::pressStep(const SampleSet &set, const KeyMap &keyMap, int slot, int j,
                           std::vector<KeyTestMessage> &messages)
{
    const int key = m_key + 1;
    const int attempt = int(m_attempt) + 1;
    const int16_t d = set.differenceValues[slot][j];
    // Recorded before the streak test so the ring already holds this frame when PressFound copies
    // the streak.
    m_record.Look(set, j);
    // The streak is stored in the slot's buffer from index 0; a frame at or below the compare
    // value restarts it, so only consecutive frames count.
    if (int32_t(d) > set.compareValue)
        bufferOf(slot)[m_streak++] = d;
    else
        m_streak = 0;
    ++m_runCount;
    const int streak = m_pacing.pressStreak;
    if (m_streak >= uint32_t(streak)) {
        int64_t sum = 0;
        for (int k = 0; k < streak; ++k)
            sum += bufferOf(slot)[k];
        // Mean of the whole streak: 128 samples summing to 38400 give 300. The key keeps its
        // largest mean over its attempts, since results[t] stays its entry until finishKey
        // advances testedCount.
        const uint16_t mean = uint16_t(sum / streak);
        messages.push_back({QStringLiteral("Key%1第%2次测试阈值为%3").arg(QString::number(key), QString::number(attempt), QString::number(mean)), kBlue});
        messages.push_back({QStringLiteral("Key%1第%2次测试结束，请松开该键").arg(QString::number(key), QString::number(attempt)), kWindowText});
        const int t = m_results.testedCount;
        m_results.testedChannels[t] = set.channelNumbers[slot];
        m_results.results[t] = std::max(m_results.results[t], mean);
        m_record.PressFound(set, slot, int(m_attempt), mean, testedSlots(set, keyMap));
    } else if (m_runCount >= uint32_t(m_pacing.attemptFrames)) {
        messages.push_back({QStringLiteral("Key%1第%2次测试未检测到阈值").arg(QString::number(key), QString::number(attempt)), kRed});
        messages.push_back({QStringLiteral("Key%1第%2次测试结束，请松开该键！").arg(QString::number(key), QString::number(attempt)), kWindowText});
    } else {
        return;
    }
    // The attempt is over; the next frame waits for the release.
    ++m_attempt;
    m_runCount = 0;
    m_streak = 0;
    m_phase = 2;
}

void KeyTestRun::releaseStep(const SampleSet &set, const KeyMap &keyMap, int slot, int j,
                             std::vector<KeyTestMessage> &messages)
{
    // The release level is the compare value's low 16 bits read as a signed sample, to compare
    // directly with the int16_t differences.
    const int16_t level = int16_t(uint16_t(uint32_t(set.compareValue) & 0xFFFFu));
    m_record.Release(set.differenceValues[slot][j]);
    if (set.differenceValues[slot][j] < level)
        ++m_streak;
    else
        m_streak = 0;
    ++m_runCount;
    // A release needs releaseStreak consecutive frames below the level; reaching the attempt's
    // frame limit also ends the wait.
    if (m_streak < uint32_t(m_pacing.releaseStreak) && m_runCount < uint32_t(m_pacing.attemptFrames))
        return;
    // Released, or never released: either way the test moves on.
    if (m_attempt < uint32_t(kAttempts))
        promptOrFinish(set, keyMap, messages);
    else
        finishKey(set, keyMap, slot, messages);
}

void KeyTestRun::finishKey(const SampleSet &set, const KeyMap &keyMap, int slot,
                        std::vector<KeyTestMessage> &messages)
{
    const int t = m_results.testedCount;
    const int channel = set.channelNumbers[slot];
    const int row = rowOf(m_key, channel);
    const uint16_t preset = set.deviceThresholds[slot];
    m_results.testedChannels[t] = uint8_t(channel);
    m_testedRow[t] = row;
    setCell(row, PresetColumn, m_presetsKnown ? QString::number(preset) : QStringLiteral("-"), kPresetCell);
    const uint16_t r = m_results.results[t];
    // Recorded before writeSuggestion, which reads this key's record by its tested index to
    // compute the margins.
    m_record.FinishKey(t, m_key + 1, channel, m_presetsKnown ? int(preset) : -1, r, slot, m_noiseMax[slot],
                       m_noiseMin[slot]);
    if (r == 0) {
        setCell(row, TouchChangeColumn, QStringLiteral("未检测到"), kRed);
        setCell(row, RatioColumn, QStringLiteral("-"), kRed);
        setCell(row, MarginColumn, QStringLiteral("-"), kRed);
    } else {
        messages.push_back(
            {QStringLiteral("Key%1测试阈值为%2，当前设置阈值为%3").arg(QString::number(m_key + 1), QString::number(r), QString::number(preset)), kBlue});
        setCell(row, TouchChangeColumn, QString::number(r), kResultCells);
        writeSuggestion(t);
        // The ratio is taken against the noise's peak-to-peak span, e.g. a maximum of 12 and a
        // minimum of -8 give 20.
        const int tenths = SnrTenths(r, int32_t(m_noiseMax[slot]) - int32_t(m_noiseMin[slot]));
        setCell(row, RatioColumn, RatioText(tenths), tenths < KeyFigures::kMinimumSnrTenths ? kRed : kResultCells);
    }

    m_key = nextTestable(set, keyMap, m_key + 1);
    m_attempt = 0;
    m_results.testedCount = t + 1;
    // The next key's result entry is cleared only when a key remains to fill it.
    if (m_key < channelCount(set))
        m_results.results[m_results.testedCount] = 0;
    promptOrFinish(set, keyMap, messages);
}

void KeyTestRun::giveUpKey(const SampleSet &set, const KeyMap &keyMap, std::vector<KeyTestMessage> &messages)
{
    // Its attempts so far do not count towards the next key.
    m_results.results[m_results.testedCount] = 0;
    m_record.DropKey();
    m_attempt = 0;
    m_key = nextTestable(set, keyMap, m_key + 1);
    promptOrFinish(set, keyMap, messages);
}

void KeyTestRun::writeSuggestion(int testedIndex)
{
    // The suggestion is red when it falls below the device's minimum threshold; m_testedRow lets a
    // later percentage change find the row again.
    const uint32_t suggestion = SuggestedThreshold(m_results.results[testedIndex], m_percent);
    setCell(m_testedRow[testedIndex], SuggestionColumn, QString::number(suggestion),
            suggestion < m_results.minimumThreshold ? kRed : kResultCells);
    // The margins move with the suggestion.
    if (size_t(testedIndex) < m_record.Keys().size()) {
        const KeyFigures figures = ComputeKeyFigures(m_record.Keys()[testedIndex], m_percent);
        setCell(m_testedRow[testedIndex], MarginColumn, MarginsCellText(figures),
                figures.MarginsNegative() || figures.CrossTalkTooHigh() ? kRed : kResultCells);
    }
}

void KeyTestRun::SetPercent(int percent)
{
    m_percent = percent;
    // Keys with no result are skipped: they never got a suggestion cell.
    for (int i = 0; i < m_results.testedCount; ++i)
        if (m_results.results[i] != 0)
            writeSuggestion(i);
}
