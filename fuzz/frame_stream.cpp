// The serial stream through the chunk carry-over and the parser, cut into reads
// three ways: as large as the reader asks for, at random lengths, and one byte at
// a time. Whatever the cuts, the same frames must be delivered (values, channel
// lists, sample numbers), none twice, numbered 0, 1, 2, ... without gaps, every
// delivery with the run's channels, and the channel panel rebuilt at most once.
//
// Input: byte 0 seeds the random read lengths; the rest is the stream.

#include "FuzzTarget.h"

#include "acquisition/ChunkBuffer.h"
#include "acquisition/FrameParser.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Delivered
{
    std::vector<uint8_t> channels;
    uint32_t sampleNumber;
    std::vector<uint16_t> values; // base, current and (modes 0 and 1) difference per channel

    bool operator==(const Delivered &) const = default;
};

class Recorder : public SampleSink
{
public:
    std::vector<Delivered> frames;
    int rebuilds = 0;

    void RebuildChannelPanel(const SampleSet &) override { ++rebuilds; }
    void RecordSampleSet(const SampleSet &) override {}
    bool DisplayOn() const override { return true; }
    bool KeyTestRunning() const override { return false; }
    void DeliverToViews(const SampleSet &set) override
    {
        FUZZ_CHECK(set.sampleCount >= 1 && set.sampleCount <= SampleSet::kMaxSamples);
        FUZZ_CHECK(set.channelCount >= 1 && set.channelCount <= SampleSet::kMaxChannels);
        for (int s = 0; s < set.sampleCount; ++s) {
            Delivered d{{set.channelNumbers, set.channelNumbers + set.channelCount}, set.sampleNumbers[s], {}};
            for (int c = 0; c < set.channelCount; ++c) {
                d.values.push_back(set.baseValues[c][s]);
                d.values.push_back(set.currentValues[c][s]);
                if (set.differenceMode == 0 || set.differenceMode == 1)
                    d.values.push_back(uint16_t(set.differenceValues[c][s]));
            }
            frames.push_back(std::move(d));
        }
    }
    void DeliverToKeyTest(const SampleSet &) override {}
    void AcquisitionEnd() override {}
};

std::optional<ChipTable::StreamFacts> chips(int32_t id)
{
    if (id == 0x1234)
        return ChipTable::StreamFacts{1, 30, 20};
    if (id == 0x0005)
        return ChipTable::StreamFacts{7, 9, 9}; // a mode that writes no differences
    return std::nullopt;
}

// Feeds the stream in reads of the lengths `nextRead` gives (capped at what the
// chunk buffer asks for), then lets the buffer deliver what it still holds.
template<typename NextRead>
Recorder run(const uint8_t *stream, size_t size, NextRead nextRead)
{
    auto set = std::make_unique<SampleSet>();
    RunFlags flags;
    Recorder sink;
    FrameParser parser(*set, flags, sink, chips);
    parser.BeginLiveRun();
    ChunkBuffer chunk(parser);
    size_t at = 0;
    while (at < size) {
        const int want = std::min({nextRead(), chunk.ReadSize(4), int(size - at)});
        std::copy_n(stream + at, want, chunk.ReadPosition());
        chunk.Received(want);
        at += size_t(want);
    }
    // As the reader does while nothing arrives: frames held back past the 128th.
    for (int carried = chunk.Carried(); carried > 0; carried = chunk.Carried()) {
        chunk.Received(0);
        if (chunk.Carried() == carried)
            break; // only a cut frame is left
    }
    return sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    std::mt19937 random(data[0]);
    const uint8_t *stream = data + 1;
    const size_t length = size - 1;

    const Recorder whole = run(stream, length, [] { return ChunkBuffer::kCapacity; });
    std::uniform_int_distribution<int> cut(1, 300);
    const Recorder pieces = run(stream, length, [&] { return cut(random); });

    FUZZ_CHECK(whole.rebuilds <= 1);
    FUZZ_CHECK(whole.rebuilds == (whole.frames.empty() ? 0 : 1));
    for (size_t i = 0; i < whole.frames.size(); ++i) {
        FUZZ_CHECK(whole.frames[i].sampleNumber == i); // no gap, none twice
        FUZZ_CHECK(whole.frames[i].channels == whole.frames[0].channels);
    }
    FUZZ_CHECK(pieces.frames == whole.frames);
    FUZZ_CHECK(pieces.rebuilds == whole.rebuilds);
    if (length <= 4096) {
        const Recorder bytes = run(stream, length, [] { return 1; });
        FUZZ_CHECK(bytes.frames == whole.frames);
        FUZZ_CHECK(bytes.rebuilds == whole.rebuilds);
    }
    return 0;
}
