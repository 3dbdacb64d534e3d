/*
 * Keeps the raw samples behind each key test result. SetPacing sizes a per-slot look-back ring.
 * Look fills that ring during an attempt until PressFound copies the pressed slot's lead and
 * streak into the pending key's trace and notes the other tested channels' peaks. Release then
 * extends the trace, and FinishKey files the pending key, or DropKey discards it.
 */
#include "KeyTestRecord.h"

#include "model/SampleSet.h"

#include <algorithm>

namespace {

int channelCount(const SampleSet &set)
{
    return std::min<int>(set.channelCount, SampleSet::kMaxChannels);
}

} // namespace

void KeyTestRecord::SetPacing(const KeyTestPacing &pacing)
{
    m_streak = pacing.pressStreak;
    m_maxTrace = pacing.Scaled(KeyPressTrace::kMaxSamples);
    // The ring holds the lead before the streak plus the streak itself: 16 + 128 = 144 samples per
    // slot at 100 frames/s.
    m_ringSize = pacing.Scaled(KeyPressTrace::kLeadSamples) + m_streak;
    m_ring.assign(size_t(kMaxKeys) * size_t(m_ringSize), 0);
}

void KeyTestRecord::Clear()
{
    m_keys.clear();
    m_pending = KeyRecord{};
    m_attempt = -1;
    m_ringCount = 0;
}

void KeyTestRecord::KeepNoise(const SampleSet &set, const int16_t *noise, int stride, int count)
{
    Clear();
    m_noiseCount = count;
    m_noise.assign(size_t(kMaxKeys) * size_t(count), 0);
    for (int s = 0; s < channelCount(set); ++s)
        std::copy(noise + size_t(s) * size_t(stride), noise + size_t(s) * size_t(stride) + count,
                  m_noise.begin() + ptrdiff_t(s) * count);
}

void KeyTestRecord::BeginAttempt()
{
    m_ringCount = 0;
    m_attempt = -1;
}

void KeyTestRecord::Look(const SampleSet &set, int j)
{
    const int at = m_ringCount % m_ringSize;
    for (int s = 0; s < channelCount(set); ++s)
        ringOf(s)[at] = set.differenceValues[s][j];
    ++m_ringCount;
}

void KeyTestRecord::PressFound(const SampleSet &set, int slot, int attempt, uint16_t mean,
                               uint32_t testedSlots)
{
    if (attempt < 0 || attempt >= KeyRecord::kAttempts)
        return;
    // Unrolls the ring oldest first: after 200 looks with a 144-sample ring, kept = 144 and first
    // = 56, so samples 56..199 are copied and the streak starts at index 144 - 128 = 16; after
    // only 130 looks it starts at 2.
    const int kept = std::min(m_ringCount, m_ringSize);
    const int first = m_ringCount - kept;
    KeyPressTrace &trace = m_pending.presses[attempt];
    trace = KeyPressTrace{};
    trace.mean = mean;
    trace.streakLength = m_streak;
    trace.samples.reserve(size_t(m_maxTrace));
    for (int i = first; i < m_ringCount; ++i)
        trace.samples.push_back(ringOf(slot)[i % m_ringSize]);
    trace.streakStart = std::max(0, kept - m_streak);
    m_attempt = attempt;

    // The other tested channels over the same streak.
    const int streakFirst = m_ringCount - std::min(m_ringCount, m_streak);
    for (int s = 0; s < channelCount(set); ++s) {
        if (s == slot || !((testedSlots >> s) & 1u))
            continue;
        const int16_t *ring = ringOf(s);
        int32_t largest = ring[streakFirst % m_ringSize];
        for (int i = streakFirst; i < m_ringCount; ++i)
            largest = std::max<int32_t>(largest, ring[i % m_ringSize]);
        const int channel = set.channelNumbers[s];
        auto it = std::find_if(m_pending.neighbours.begin(), m_pending.neighbours.end(),
                               [&](const KeyNeighbour &n) { return n.channel == channel; });
        if (it == m_pending.neighbours.end())
            m_pending.neighbours.push_back({channel, largest});
        else
            it->largest = std::max(it->largest, largest);
    }
}

void KeyTestRecord::Release(int16_t d)
{
    append(d);
}

void KeyTestRecord::append(int16_t d)
{
    // Samples after a failed attempt, or before any press, have no trace to go to and are dropped;
    // a trace stops growing at m_maxTrace.
    if (m_attempt < 0)
        return;
    std::vector<int16_t> &samples = m_pending.presses[m_attempt].samples;
    if (int(samples.size()) < m_maxTrace)
        samples.push_back(d);
}

void KeyTestRecord::FinishKey(int tested, int key, int channel, int preset, uint16_t touchChange, int slot,
                              int16_t noiseMax, int16_t noiseMin)
{
    if (tested < 0 || tested >= kMaxKeys || slot < 0 || slot >= kMaxKeys)
        return;
    KeyRecord record = std::move(m_pending);
    m_pending = KeyRecord{};
    m_attempt = -1;
    record.key = key;
    record.channel = channel;
    record.preset = preset;
    record.touchChange = touchChange;
    record.noiseMax = noiseMax;
    record.noiseMin = noiseMin;
    const auto noise = m_noise.begin() + ptrdiff_t(slot) * m_noiseCount;
    if (size_t(slot + 1) * size_t(m_noiseCount) <= m_noise.size())
        record.noise.assign(noise, noise + m_noiseCount);
    // Grows the table so that index `tested` exists; a record already at that index is
    // overwritten.
    m_keys.resize(std::max<size_t>(m_keys.size(), size_t(tested) + 1));
    m_keys[tested] = std::move(record);
}

void KeyTestRecord::DropKey()
{
    m_pending = KeyRecord{};
    m_attempt = -1;
}
