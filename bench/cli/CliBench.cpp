// The work behind kelvra-cli decode and stats, in bytes of input per second
// (target: at least 100 MB/s each). decode: a raw capture of 32-channel
// frames with thresholds, parsed with the live rules and written as a data
// file. stats: a 32-channel data file read back and accumulated. Each has a
// baseline from the same run: the same input file read in the same pieces
// without any work.

#include "FrameEncoder.h"
#include "RealisticSet.h"
#include "acquisition/DataFileSink.h"
#include "acquisition/DataFileStats.h"
#include "acquisition/DataFileWriter.h"
#include "acquisition/DecodeCapture.h"
#include "acquisition/FrameParser.h"
#include "model/SampleSet.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int kChannels = 32;

QTemporaryDir &Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// About 32 MB of frames as a serial logger would capture them.
const QString &CaptureFile()
{
    static const QString path = [] {
        const QString p = Folder().filePath(QStringLiteral("capture.bin"));
        std::mt19937 random(3);
        std::normal_distribution<double> noise(0, 6);
        FrameSpec spec;
        spec.frameType = 2;
        spec.slotMask = 0xFFFFFFFFu;
        for (int c = 0; c < kChannels; ++c) {
            spec.slotTable.push_back(uint8_t(c));
            spec.base.push_back(uint16_t(1800 + 37 * c));
            spec.thresholds.push_back(60);
        }
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        for (int f = 0; f < 140000; ++f) {
            spec.current.clear();
            for (int c = 0; c < kChannels; ++c)
                spec.current.push_back(uint16_t(spec.base[size_t(c)] + int(noise(random))));
            const std::vector<uint8_t> bytes = EncodeFrame(spec);
            file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        }
        return p;
    }();
    return path;
}

// About 64 MB of data file, 32 channels.
const QString &DataFile()
{
    static const QString path = [] {
        const QString p = Folder().filePath(QStringLiteral("run.csv"));
        DataFileWriter writer;
        for (uint32_t k = 0; k < 600; ++k)
            writer.Append(p, *RealisticSet(128, k * 128));
        return p;
    }();
    return path;
}

void BM_Decode(benchmark::State &state)
{
    const QString &capture = CaptureFile();
    const int64_t bytes = QFile(capture).size();
    const QString out = Folder().filePath(QStringLiteral("decoded.csv"));
    auto set = std::make_unique<SampleSet>();
    uint64_t frames = 0;
    for (auto _ : state) {
        QFile in(capture), csv(out);
        in.open(QIODevice::ReadOnly);
        csv.open(QIODevice::WriteOnly | QIODevice::Truncate);
        RunFlags flags;
        DataFileSink sink(csv);
        FrameParser parser(*set, flags, sink, [](int32_t) { return std::nullopt; });
        benchmark::DoNotOptimize(DecodeCapture(in, parser));
        frames = sink.Frames();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

void BM_Stats(benchmark::State &state)
{
    const QString &path = DataFile();
    const int64_t bytes = QFile(path).size();
    for (auto _ : state) {
        DataFileStats stats;
        QString error;
        benchmark::DoNotOptimize(ComputeDataFileStats(path, &stats, &error));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_Stats)->Unit(benchmark::kMillisecond);

// Baseline: the input file read in 32 KiB pieces, nothing done with it.
void ReadOnly(benchmark::State &state, const QString &path)
{
    const int64_t bytes = QFile(path).size();
    std::unique_ptr<char[]> buffer(new char[1 << 15]);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        while (file.read(buffer.get(), 1 << 15) > 0)
            benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_ReadCaptureOnly(benchmark::State &state)
{
    ReadOnly(state, CaptureFile());
}
BENCHMARK(BM_ReadCaptureOnly)->Unit(benchmark::kMillisecond);

void BM_ReadDataFileOnly(benchmark::State &state)
{
    ReadOnly(state, DataFile());
}
BENCHMARK(BM_ReadDataFileOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
