#include "DataFileSpectrum.h"

#include "acquisition/DataFileReader.h"
#include "keytest/KeyStatus.h"
#include "model/SampleSet.h"

#include <QStringList>

#include <memory>

namespace {

QString ChannelName(int channel)
{
    return QStringLiteral("TK%1").arg(channel);
}

} // namespace

bool ComputeDataFileSpectrum(const QString &path, const DataFileSpectrumOptions &options,
                             DataFileSpectrumResult *result, QString *error)
{
    DataFileReader reader;
    switch (reader.Open(path)) {
    case DataFileReader::OpenResult::Opened:
        break;
    case DataFileReader::OpenResult::CannotOpen:
        *error = reader.OpenFailure();
        return false;
    case DataFileReader::OpenResult::NoTimeColumn:
        *error = QStringLiteral("the first line has no TIME column: not a data file");
        return false;
    }

    // The keySlots of the keys asked for, in the order asked.
    std::vector<int> keySlots;
    QStringList inFile;
    for (int s = 0; s < reader.ChannelCount(); ++s)
        inFile << ChannelName(reader.ChannelNumbers()[s]);
    if (options.keys.isEmpty()) {
        for (int s = 0; s < reader.ChannelCount(); ++s)
            keySlots.push_back(s);
    } else {
        for (int channel : options.keys) {
            const int s = int(inFile.indexOf(ChannelName(channel)));
            if (s < 0) {
                *error = QStringLiteral("%1 is not in the file; it has %2")
                             .arg(ChannelName(channel), inFile.isEmpty() ? QStringLiteral("no channel") : inFile.join(", "));
                return false;
            }
            keySlots.push_back(s);
        }
    }

    // Frames are fed to the key status one at a time, so that each sample's
    // touch state is known, not only the state at the end of a block.
    auto block = std::make_unique<SampleSet>();
    auto one = std::make_unique<SampleSet>();
    reader.ApplyChannelList(*block);
    reader.ApplyChannelList(*one);
    one->compareValue = options.touchLevel;
    KeyStatus status;
    status.StartRun(false);

    const size_t points = size_t(options.points);
    std::vector<std::vector<double>> values(keySlots.size());
    std::vector<std::vector<bool>> touched(keySlots.size());
    uint64_t frames = 0;
    for (;;) {
        const int n = reader.ReadBlock(*block);
        for (int j = 0; j < n; ++j) {
            const int64_t sample = int64_t(block->sampleNumbers[j]);
            if ((options.from >= 0 && sample < options.from) || (options.to >= 0 && sample > options.to))
                continue;
            ++frames;
            one->sampleCount = 1;
            one->sampleNumbers[0] = block->sampleNumbers[j];
            for (int s = 0; s < block->channelCount; ++s) {
                one->baseValues[s][0] = block->baseValues[s][j];
                one->currentValues[s][0] = block->currentValues[s][j];
                one->differenceValues[s][0] = block->differenceValues[s][j];
            }
            status.OnSampleSet(*one);
            for (size_t k = 0; k < keySlots.size(); ++k) {
                values[k].push_back(block->differenceValues[keySlots[k]][j]);
                touched[k].push_back(status.ChannelStatus(keySlots[k]).touched);
                // Only the last `points` count: keep the buffers bounded.
                if (values[k].size() >= 2 * points) {
                    values[k].erase(values[k].begin(), values[k].end() - ptrdiff_t(points));
                    touched[k].erase(touched[k].begin(), touched[k].end() - ptrdiff_t(points));
                }
            }
        }
        if (reader.AtEnd())
            break;
    }
    if (frames == 0) {
        *error = QStringLiteral("no frame in the range of sample numbers asked for");
        return false;
    }

    result->inHertz = options.rate > 0;
    result->rate = result->inHertz ? options.rate : 1.0;
    result->frames = frames;
    result->framesUsed = std::min<uint64_t>(frames, points);
    result->keys.clear();
    NoiseSpectrum spectrum(options.points);
    for (size_t k = 0; k < keySlots.size(); ++k) {
        const std::vector<bool> &t = touched[k];
        // std::vector<bool> has no contiguous storage for a span.
        const std::unique_ptr<bool[]> flags(new bool[t.size()]);
        std::copy(t.begin(), t.end(), flags.get());
        KeySpectrum key = spectrum.Compute(values[k], std::span<const bool>(flags.get(), t.size()), result->rate);
        key.channel = reader.ChannelNumbers()[keySlots[k]];
        result->keys.push_back(std::move(key));
    }
    return true;
}
