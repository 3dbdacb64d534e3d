// The data file replay reader on any bytes: it ends, never holds more than 128
// frames or 32 channels, and counts every line it reads as a frame.

#include "FuzzTarget.h"

#include "acquisition/DataFileReader.h"
#include "model/SampleSet.h"

#include <QBuffer>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    DataFileReader reader;
    if (reader.Open(device) != DataFileReader::OpenResult::Opened)
        return 0;
    auto set = std::make_unique<SampleSet>();
    reader.ApplyChannelList(*set);
    FUZZ_CHECK(set->channelCount <= SampleSet::kMaxChannels);
    FUZZ_CHECK(reader.ChannelCount() == set->channelCount);
    uint64_t frames = 0;
    // Each block reads at least one byte until the end: a bound on the blocks.
    for (size_t blocks = 0; !reader.AtEnd(); ++blocks) {
        FUZZ_CHECK(blocks <= size + 1);
        const int count = reader.ReadBlock(*set);
        FUZZ_CHECK(count >= 0 && count <= SampleSet::kMaxSamples);
        FUZZ_CHECK(count == set->sampleCount);
        frames += uint64_t(count);
    }
    FUZZ_CHECK(reader.FramesRead() == frames);
    FUZZ_CHECK(reader.MisfitLines() <= frames);
    return 0;
}
