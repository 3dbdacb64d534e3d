/*
 * Replays a recorded run through KeyTestRun without a device, from either a live run's journal or
 * a data file. OfflineKeyTestRun tries the journal first. Both paths hand each frame to a
 * FrameStepper, which checks the chosen keys against the recording's channels, configures and
 * starts the test, and copies one frame at a time into a one-sample set. It also reports a press
 * found inside the noise window. End then records the frame count and the keys the test never
 * finished, and every error comes back as text through `error`.
 */
#include "OfflineKeyTestRun.h"

#include "acquisition/DataFileReader.h"
#include "acquisition/FrameParser.h"
#include "acquisition/ReplayJournal.h"
#include "acquisition/RunFlags.h"
#include "acquisition/RunJournalReader.h"
#include "model/SampleSet.h"
#include "model/SampleSink.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QStringList>

#include <array>
#include <memory>

namespace {

// Names the channels for error text, e.g. "TK3, TK5".
QString channelList(const uint8_t *channels, int count)
{
    QStringList names;
    for (int s = 0; s < count; ++s)
        names << QStringLiteral("TK%1").arg(channels[s]);
    return names.isEmpty() ? QStringLiteral("no channels") : names.join(QStringLiteral(", "));
}

// Hands a recording's frames to the test one by one, as a live run's sets
// are stepped through, from whichever source they come: it checks the keys
// against the recording's channels, skips to the first frame asked for and
// watches the noise window for a press.
class FrameStepper
{
public:
    FrameStepper(const OfflineKeyTestOptions &options, KeyTestRun &test, OfflineKeyTestResult *result)
        : m_options(options), m_test(test), m_result(result)
    {
    }

    // The recording's channels: false with `error` set when a key is not among them.
    bool Begin(const SampleSet &channels, bool presetsKnown, QString *error)
    {
        const int count = std::min<int>(channels.channelCount, SampleSet::kMaxChannels);
        const auto inFile = [&](int channel) {
            for (int s = 0; s < count; ++s)
                if (channels.channelNumbers[s] == channel)
                    return true;
            return false;
        };
        // With no keys given, every channel of the recording is tested, in the recording's order.
        QVector<int> keys = m_options.keys;
        if (keys.isEmpty())
            for (int s = 0; s < count; ++s)
                keys << channels.channelNumbers[s];
        QStringList missing;
        for (int i = 0; i < keys.size(); ++i) {
            // A duplicate stops the check at once, while missing keys are gathered and reported
            // together afterwards.
            if (!inFile(keys[i]))
                missing << QStringLiteral("TK%1").arg(keys[i]);
            else if (keys.indexOf(keys[i]) != i) {
                *error = QStringLiteral("TK%1 is given twice").arg(keys[i]);
                return false;
            }
        }
        if (!missing.isEmpty()) {
            *error = QStringLiteral("%1 %2 not in the file; it has %3")
                         .arg(missing.join(QStringLiteral(", ")), missing.size() == 1 ? "is" : "are",
                              channelList(channels.channelNumbers, count));
            return false;
        }
        // Reached only when no keys were given and the recording has no channels.
        if (keys.isEmpty()) {
            *error = QStringLiteral("the file has no channels");
            return false;
        }
        m_keyMap.fill(-1);
        // Key i is the i-th given channel; the remaining entries stay -1, so no further key maps
        // to a channel.
        for (int i = 0; i < keys.size(); ++i)
            m_keyMap[i] = keys[i];
        m_result->keyChannels = keys;
        for (int s = 0; s < count; ++s)
            if (keys.contains(channels.channelNumbers[s]))
                m_testedSlots |= 1u << s;
        // The one-sample frame the test sees carries the recording's channel list and the options'
        // compare value and minimum threshold, until a journal's device facts replace them.
        m_frame->channelCount = uint8_t(count);
        std::copy(channels.channelNumbers, channels.channelNumbers + count, m_frame->channelNumbers);
        m_frame->compareValue = m_options.compareValue;
        m_frame->minimumThreshold = m_options.minimumThreshold;
        m_frame->sampleCount = 1;
        m_test.SetPresetsKnown(presetsKnown);
        m_test.SetPercent(m_options.percent);
        // SetPacing must come before Start, which is what takes the pacing; the windows below are
        // read back from the pacing Start took.
        m_test.SetPacing(KeyTestPacing::ForRate(m_options.framesPerSecond));
        m_test.Start();
        m_noiseFrames = m_test.Pacing().noiseFrames;
        m_pressInNoise = m_test.Pacing().Scaled(PressInNoiseWindow::kFrames);
        return true;
    }

    // A journal's sets also carry what the device said: its thresholds, the
    // compare value, the minimum threshold, the mask and the frame type.
    void TakeDeviceFacts(const SampleSet &set)
    {
        const int count = m_frame->channelCount;
        std::copy(set.deviceThresholds, set.deviceThresholds + count, m_frame->deviceThresholds);
        m_frame->compareValue = set.compareValue;
        m_frame->minimumThreshold = set.minimumThreshold;
        // Copied per set, so each frame the test sees carries the device state of the set it came
        // from.
        m_frame->displayMask.store(set.displayMask.load());
        m_frame->frameType = set.frameType;
        m_frame->chipId = set.chipId;
        m_result->frameType = set.frameType;
        m_result->chipId = set.chipId;
    }

    void Step(const SampleSet &set, int j)
    {
        if (m_result->finished)
            return;
        // Frames before the requested sample are skipped; the first frame fed fixes startSample,
        // which also ends the skipping.
        if (m_result->startSample < 0) {
            if (m_options.fromSample >= 0 && int64_t(set.sampleNumbers[j]) < m_options.fromSample)
                return;
            m_result->startSample = set.sampleNumbers[j];
        }
        const int channels = m_frame->channelCount;
        for (int s = 0; s < channels; ++s)
            m_frame->differenceValues[s][0] = set.differenceValues[s][j];
        m_frame->sampleNumbers[0] = set.sampleNumbers[j];
        // Only during the noise window's frames and until a press is found: per tested slot, count
        // consecutive frames above the compare value and note where the run began. A run of
        // m_pressInNoise frames means the noise measurement saw a key held down.
        if (m_fed < m_noiseFrames && m_result->pressInNoise.channel < 0) {
            for (int s = 0; s < channels; ++s) {
                if (!((m_testedSlots >> s) & 1u))
                    continue;
                if (int32_t(set.differenceValues[s][j]) <= m_frame->compareValue) {
                    m_run[s] = 0;
                    continue;
                }
                if (m_run[s]++ == 0)
                    m_runStart[s] = set.sampleNumbers[j];
                if (m_run[s] >= m_pressInNoise && m_result->pressInNoise.channel < 0)
                    m_result->pressInNoise = {m_frame->channelNumbers[s], m_runStart[s]};
            }
        }
        ++m_fed;
        // One frame per call, as in a live run; once the test has finished, later calls return at
        // the top.
        m_result->finished = m_test.OnSampleSet(*m_frame, m_keyMap, m_result->messages);
    }

    // After the last frame: the keys the recording ended before.
    bool End(uint64_t frames, QString *error)
    {
        m_result->frames = frames;
        // A start sample asked for but never reached is an error; otherwise keys that were given
        // up or never reached are listed as untested.
        if (m_result->startSample < 0 && m_options.fromSample >= 0) {
            *error = QStringLiteral("no frame from sample %1 on; the file has %2 frames")
                         .arg(m_options.fromSample)
                         .arg(frames);
            return false;
        }
        const KeyTestResults &done = m_test.Results();
        for (int channel : m_result->keyChannels) {
            bool tested = false;
            for (int t = 0; t < done.testedCount && !tested; ++t)
                tested = done.testedChannels[t] == channel;
            if (!tested)
                m_result->untested << channel;
        }
        return true;
    }

private:
    const OfflineKeyTestOptions &m_options;
    KeyTestRun &m_test;
    OfflineKeyTestResult *m_result;
    KeyTestRun::KeyMap m_keyMap{};
    std::unique_ptr<SampleSet> m_frame = std::make_unique<SampleSet>();
    uint32_t m_testedSlots = 0;
    int m_noiseFrames = 0;
    int m_pressInNoise = 0;
    int m_fed = 0;
    // The noise window: a stretch above the compare value on a tested key.
    std::array<int, SampleSet::kMaxChannels> m_run{};
    std::array<int64_t, SampleSet::kMaxChannels> m_runStart{};
};

bool RunOnDataFile(const QString &path, const OfflineKeyTestOptions &options, KeyTestRun &test,
                   OfflineKeyTestResult *result, QString *error)
{
    QFile file;
    if (!OpenUserFileForReading(path, file, error))
        return false;
    DataFileReader reader;
    switch (reader.Open(file)) {
    case DataFileReader::OpenResult::Opened:
        break;
    case DataFileReader::OpenResult::CannotOpen:
        *error = QStringLiteral("cannot be read");
        return false;
    case DataFileReader::OpenResult::NoTimeColumn:
        *error = QStringLiteral("the first line has no TIME column; this is no data file");
        return false;
    }
    auto set = std::make_unique<SampleSet>();
    reader.ApplyChannelList(*set);
    FrameStepper stepper(options, test, result);
    // A recording carries no device thresholds.
    if (!stepper.Begin(*set, false, error))
        return false;
    // Blocks are read until the test finishes or the file ends.
    while (!result->finished) {
        const int count = reader.ReadBlock(*set);
        if (count == 0)
            break;
        for (int j = 0; j < count; ++j)
            stepper.Step(*set, j);
    }
    // The file's frame count, not how far the test read.
    while (reader.ReadBlock(*set) > 0) {
    }
    return stepper.End(reader.FramesRead(), error);
}

// The sets a journal's bytes give, as the live run's parser gave them.
class JournalSteps : public SampleSink
{
public:
    JournalSteps(FrameStepper &stepper, QString *error) : m_stepper(stepper), m_error(error) {}
    // Only the sets meant for the views drive the test; the other sink calls do nothing.
    void RebuildChannelPanel(const SampleSet &) override {}
    void RecordSampleSet(const SampleSet &) override {}
    bool DisplayOn() const override { return true; }
    bool KeyTestRunning() const override { return false; }
    void DeliverToViews(const SampleSet &set) override
    {
        // Once Begin has failed, the rest of the journal is ignored so its error stands.
        if (m_failed || set.sampleCount <= 0)
            return;
        if (!m_begun) {
            m_begun = true;
            // Presets count as known only when the first set carried device thresholds.
            if (!m_stepper.Begin(set, set.thresholdsPresent != 0, m_error)) {
                m_failed = true;
                return;
            }
        }
        // Device facts are taken before stepping, so press detection uses the set's own compare
        // value.
        m_stepper.TakeDeviceFacts(set);
        const int count = std::min(set.sampleCount, SampleSet::kMaxSamples);
        for (int j = 0; j < count; ++j)
            m_stepper.Step(set, j);
        // Counts every delivered frame, including those after the test finished, so End reports
        // the whole run.
        m_frames += uint64_t(count);
    }
    void DeliverToKeyTest(const SampleSet &) override {}
    void AcquisitionEnd() override {}

    bool m_begun = false;
    bool m_failed = false;
    uint64_t m_frames = 0;

private:
    FrameStepper &m_stepper;
    QString *m_error;
};

bool RunOnJournal(RunJournalReader &reader, const QString &path, OfflineKeyTestOptions options, KeyTestRun &test,
                  OfflineKeyTestResult *result, QString *error)
{
    // A journal knows its own pace: frames over the time it ran.
    if (!(options.framesPerSecond > 0)) {
        const RunJournalSummary summary = SummarizeRunJournal(path);
        if (summary.last.elapsedMs > 0 && summary.last.frames > 0)
            options.framesPerSecond = double(summary.last.frames) * 1000.0 / double(summary.last.elapsedMs);
    }
    result->framesPerSecond = options.framesPerSecond;
    FrameStepper stepper(options, test, result);
    JournalSteps steps(stepper, error);
    auto set = std::make_unique<SampleSet>();
    RunFlags flags;
    FrameParser parser(*set, flags, steps);
    ReplayJournal(reader, parser);
    // Begin's message is already in `error`.
    if (steps.m_failed)
        return false;
    if (!steps.m_begun) {
        *error = QStringLiteral("the run holds no frames");
        return false;
    }
    return stepper.End(steps.m_frames, error);
}

} // namespace

bool OfflineKeyTestRun(const QString &path, const OfflineKeyTestOptions &options, KeyTestRun &test,
                       OfflineKeyTestResult *result, QString *error)
{
    *result = OfflineKeyTestResult{};
    // A journal run replaces this rate when it derives its own.
    result->framesPerSecond = options.framesPerSecond;
    // A live run's journal, or else a data file.
    RunJournalReader journal;
    // A file that opens as a journal is taken as one; any other is read as a data file.
    if (journal.Open(path))
        return RunOnJournal(journal, path, options, test, result, error);
    return RunOnDataFile(path, options, test, result, error);
}

// Takes the first `keys` entries of the map, at most 32, as the key order; a negative entry or a
// repeated channel, as in {3, 5, 3}, gives an empty order.
QVector<int> KeyOrderFromKeyMap(const KeyTestRun::KeyMap &keyMap, int keys)
{
    QVector<int> order;
    for (int k = 0; k < keys && k < KeyTestRun::kMaxKeys; ++k) {
        if (keyMap[size_t(k)] < 0 || order.contains(keyMap[size_t(k)]))
            return {};
        order << keyMap[size_t(k)];
    }
    return order;
}

QString PressInNoiseWindowText(const PressInNoiseWindow &press)
{
    return QStringLiteral("TK%1 was pressed from sample %2, inside the noise measurement: the recording begins "
                          "with a press, so its noise is not that of an untouched key; if the live test started "
                          "later, give --from with the sample its dialog and report name")
        .arg(press.channel)
        .arg(press.sample);
}
