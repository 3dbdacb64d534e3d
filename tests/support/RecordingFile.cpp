/*
 * Writes a data file shaped like a recording. It fills one SampleSet at a time with up to
 * kMaxSamples frames, formats each with DataFileWriter, and writes all the bytes in one go at the
 * end.
 */
#include "RecordingFile.h"

#include "acquisition/DataFileWriter.h"
#include "model/SampleSet.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <memory>

QString WriteRecording(const QString &path, const std::vector<int> &channels, int frames,
                       const std::function<int16_t(int slot, int i)> &difference)
{
    auto set = std::make_unique<SampleSet>();
    set->channelCount = uint8_t(channels.size());
    for (size_t s = 0; s < channels.size(); ++s)
        set->channelNumbers[s] = uint8_t(channels[s]);
    QByteArray bytes;
    // The done == 0 clause still writes one block when frames is 0. max(count, 1) below then ends
    // the loop.
    for (int done = 0; done < frames || done == 0;) {
        const int count = std::min(frames - done, SampleSet::kMaxSamples);
        set->sampleCount = count;
        for (int j = 0; j < count; ++j) {
            set->sampleNumbers[j] = uint32_t(done + j);
            for (size_t s = 0; s < channels.size(); ++s) {
                const int16_t d = difference(int(s), done + j);
                set->baseValues[s][j] = 1000;
                set->currentValues[s][j] = uint16_t(1000 + d);
                set->differenceValues[s][j] = d;
            }
        }
        QByteArray block;
        // The flag is true only for the first block.
        DataFileWriter::Format(*set, done == 0, block);
        bytes += block;
        done += std::max(count, 1);
    }
    QFile file(path);
    // A failed open or short write returns an empty string, so the caller can tell the file is
    // missing or incomplete.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}
