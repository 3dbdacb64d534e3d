#include "OfflineKeyTestRun.h"

#include "acquisition/DataFileReader.h"
#include "model/SampleSet.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QStringList>

#include <array>
#include <memory>

namespace {

QString channelList(const DataFileReader &reader)
{
    QStringList names;
    for (int s = 0; s < reader.ChannelCount(); ++s)
        names << QStringLiteral("TK%1").arg(reader.ChannelNumbers()[s]);
    return names.isEmpty() ? QStringLiteral("no channels") : names.join(QStringLiteral(", "));
}

} // namespace

bool OfflineKeyTestRun(const QString &path, const OfflineKeyTestOptions &options, KeyTestRun &test,
                       OfflineKeyTestResult *result, QString *error)
{
    *result = OfflineKeyTestResult{};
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
    const int channels = reader.ChannelCount();
    const auto inFile = [&](int channel) {
        for (int s = 0; s < channels; ++s)
            if (reader.ChannelNumbers()[s] == channel)
                return true;
        return false;
    };

    QVector<int> keys = options.keys;
    if (keys.isEmpty()) {
        for (int s = 0; s < channels; ++s)
            keys << reader.ChannelNumbers()[s];
    }
    QStringList missing;
    for (int i = 0; i < keys.size(); ++i) {
        if (!inFile(keys[i]))
            missing << QStringLiteral("TK%1").arg(keys[i]);
        else if (keys.indexOf(keys[i]) != i) {
            *error = QStringLiteral("TK%1 is given twice").arg(keys[i]);
            return false;
        }
    }
    if (!missing.isEmpty()) {
        *error = QStringLiteral("%1 %2 not in the file; it has %3")
                     .arg(missing.join(QStringLiteral(", ")), missing.size() == 1 ? "is" : "are", channelList(reader));
        return false;
    }
    if (keys.isEmpty()) {
        *error = QStringLiteral("the file has no channels");
        return false;
    }

    KeyTestRun::KeyMap keyMap;
    keyMap.fill(-1);
    for (int i = 0; i < keys.size(); ++i)
        keyMap[i] = keys[i];
    result->keyChannels = keys;
    test.SetPresetsKnown(false);
    test.SetPercent(options.percent);
    test.SetPacing(KeyTestPacing::ForRate(options.framesPerSecond));
    test.Start();
    const int noiseFrames = test.Pacing().noiseFrames;
    const int pressInNoise = test.Pacing().Scaled(PressInNoiseWindow::kFrames);
    // One frame per step, as a live run's sets are stepped through.
    auto frame = std::make_unique<SampleSet>();
    reader.ApplyChannelList(*frame);
    frame->compareValue = options.compareValue;
    frame->minimumThreshold = options.minimumThreshold;
    frame->sampleCount = 1;
    // The noise window: a stretch above the compare value on a tested key.
    std::array<int, SampleSet::kMaxChannels> run{};
    std::array<int64_t, SampleSet::kMaxChannels> runStart{};
    uint32_t testedSlots = 0;
    for (int s = 0; s < channels; ++s)
        if (keys.contains(reader.ChannelNumbers()[s]))
            testedSlots |= 1u << s;
    int fed = 0;
    while (!result->finished) {
        const int count = reader.ReadBlock(*set);
        if (count == 0)
            break;
        for (int j = 0; j < count && !result->finished; ++j) {
            if (result->startSample < 0) {
                if (options.fromSample >= 0 && int64_t(set->sampleNumbers[j]) < options.fromSample)
                    continue;
                result->startSample = set->sampleNumbers[j];
            }
            for (int s = 0; s < channels; ++s)
                frame->differenceValues[s][0] = set->differenceValues[s][j];
            frame->sampleNumbers[0] = set->sampleNumbers[j];
            if (fed < noiseFrames && result->pressInNoise.channel < 0) {
                for (int s = 0; s < channels; ++s) {
                    if (!((testedSlots >> s) & 1u))
                        continue;
                    if (int32_t(set->differenceValues[s][j]) <= options.compareValue) {
                        run[s] = 0;
                        continue;
                    }
                    if (run[s]++ == 0)
                        runStart[s] = set->sampleNumbers[j];
                    if (run[s] >= pressInNoise && result->pressInNoise.channel < 0)
                        result->pressInNoise = {reader.ChannelNumbers()[s], runStart[s]};
                }
            }
            ++fed;
            result->finished = test.OnSampleSet(*frame, keyMap, result->messages);
        }
    }
    // The file's frame count, not how far the test read.
    while (reader.ReadBlock(*set) > 0) {
    }
    result->frames = reader.FramesRead();
    if (result->startSample < 0 && options.fromSample >= 0) {
        *error = QStringLiteral("no frame from sample %1 on; the file has %2 frames").arg(options.fromSample).arg(result->frames);
        return false;
    }

    const KeyTestResults &done = test.Results();
    for (int channel : keys) {
        bool tested = false;
        for (int t = 0; t < done.testedCount && !tested; ++t)
            tested = done.testedChannels[t] == channel;
        if (!tested)
            result->untested << channel;
    }
    return true;
}

QString PressInNoiseWindowText(const PressInNoiseWindow &press)
{
    return QStringLiteral("TK%1 was pressed from sample %2, inside the noise measurement: the recording begins "
                          "with a press, so its noise is not that of an untouched key; if the live test started "
                          "later, give --from with the sample its dialog and report name")
        .arg(press.channel)
        .arg(press.sample);
}
