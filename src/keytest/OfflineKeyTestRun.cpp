#include "OfflineKeyTestRun.h"

#include "acquisition/DataFileReader.h"
#include "model/SampleSet.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QStringList>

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
    test.Start();
    // One frame per step: a step that ends a phase ignores the rest of its
    // set, so blocks of 128 would skip what a live run, taking small chunks,
    // still sees (the start of the next press).
    auto frame = std::make_unique<SampleSet>();
    reader.ApplyChannelList(*frame);
    frame->compareValue = options.compareValue;
    frame->minimumThreshold = options.minimumThreshold;
    frame->sampleCount = 1;
    while (!result->finished) {
        const int count = reader.ReadBlock(*set);
        if (count == 0)
            break;
        for (int j = 0; j < count && !result->finished; ++j) {
            for (int s = 0; s < channels; ++s)
                frame->differenceValues[s][0] = set->differenceValues[s][j];
            frame->sampleNumbers[0] = set->sampleNumbers[j];
            result->finished = test.OnSampleSet(*frame, keyMap, result->messages);
        }
    }
    result->frames = reader.FramesRead();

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
