// Parse chunk on a realistic stream: 32 channels with device thresholds
// (240-byte frames), 128 frames per chunk, as the fastest link delivers them.
// Reports bytes per second and the ratio to the 2,000,000-baud link rate
// (8N1: 200,000 bytes/s), and the allocations per frame (must be 0).
// counters:1 also keeps the link-health counts of the status line; compare it
// with counters:0 of the same run.

#include "CountAllocations.h"
#include "FrameEncoder.h"
#include "acquisition/FrameParser.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr double kLinkBytesPerSecond = 2000000.0 / 10.0;

class CountingSink : public SampleSink
{
public:
    void RebuildChannelPanel(const SampleSet &) override {}
    void RecordSampleSet(const SampleSet &) override {}
    bool DisplayOn() const override { return true; }
    bool KeyTestRunning() const override { return false; }
    void DeliverToViews(const SampleSet &set) override { frames += set.sampleCount; }
    void DeliverToKeyTest(const SampleSet &) override {}
    void AcquisitionEnd() override {}
    long frames = 0;
};

std::vector<uint8_t> RealisticChunk()
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 6);
    FrameSpec spec;
    spec.frameType = 2;
    spec.slotMask = 0xFFFFFFFFu;
    for (int i = 0; i < 32; ++i)
        spec.slotTable.push_back(uint8_t(i));
    std::vector<uint8_t> chunk;
    for (int f = 0; f < 128; ++f) {
        spec.base.clear();
        spec.current.clear();
        spec.thresholds.assign(32, 60);
        for (int c = 0; c < 32; ++c) {
            const uint16_t base = uint16_t(1800 + 37 * c);
            spec.base.push_back(base);
            spec.current.push_back(uint16_t(base + int(noise(random)) - (f % 40 < 8 && c == f % 32 ? 150 : 0)));
        }
        const auto frame = EncodeFrame(spec);
        chunk.insert(chunk.end(), frame.begin(), frame.end());
    }
    return chunk;
}

void ReportRates(benchmark::State &state, size_t chunkBytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chunkBytes));
    state.counters["x_link_rate"] =
        benchmark::Counter(double(chunkBytes) / kLinkBytesPerSecond, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ParseChunk32Channels(benchmark::State &state)
{
    const std::vector<uint8_t> chunk = RealisticChunk();
    auto set = std::make_unique<SampleSet>();
    RunFlags flags;
    CountingSink sink;
    FrameParser parser(*set, flags, sink);
    LinkHealth health;
    if (state.range(0) != 0)
        parser.SetHealth(&health);
    parser.BeginLiveRun();
    parser.ParseChunk(chunk.data(), int(chunk.size())); // the run's first frame looks up its type once
    const long before = AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.ParseChunk(chunk.data(), int(chunk.size())));
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        double(AllocationCount() - before) / double(std::max<long>(sink.frames, 1));
    state.counters["frames_per_chunk"] = double(set->sampleCount);
    ReportRates(state, chunk.size());
}
BENCHMARK(BM_ParseChunk32Channels)->ArgName("counters")->Arg(0)->Arg(1);

// Baseline in the same run: one pass that only adds up the chunk's bytes.
void BM_SumChunkBytes(benchmark::State &state)
{
    const std::vector<uint8_t> chunk = RealisticChunk();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint8_t b : chunk)
            sum += b;
        benchmark::DoNotOptimize(sum);
    }
    ReportRates(state, chunk.size());
}
BENCHMARK(BM_SumChunkBytes);

} // namespace

BENCHMARK_MAIN();
