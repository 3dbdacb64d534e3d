// Data files. Recording: a 128-frame, 32-channel sample set appended on the
// reader thread's path (path read under its lock, file opened, appended,
// closed), as frames per second and as a multiple of what the 2,000,000-baud
// link carries at 32 channels (about 830 frames/s). Replay: the reader's parse
// rate from file to filled sample sets, in bytes of file per second. Each has a
// baseline from the same run: the same bytes written without formatting, and
// the same file read without parsing. Allocations are counted (must be 0 per
// line once warmed up).

#include "CountAllocations.h"
#include "RealisticSet.h"
#include "acquisition/DataFilePath.h"
#include "acquisition/DataFileReader.h"
#include "acquisition/DataFileWriter.h"
#include "model/SampleSet.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kLinkFramesPerSecond = 830.0;
// The recording file starts afresh now and then so that the disk is not filled.
constexpr int kAppendsPerFile = 2000;

void ReportFrames(benchmark::State &state, int framesPerSet)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * framesPerSet);
    state.counters["x_link_rate"] = benchmark::Counter(double(framesPerSet) / kLinkFramesPerSecond,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RecordSampleSet(benchmark::State &state)
{
    const int frames = int(state.range(0));
    QTemporaryDir dir;
    DataFilePath path;
    path.Set(dir.filePath(QStringLiteral("record.csv")));
    const auto set = RealisticSet(frames);
    DataFileWriter writer;
    writer.Append(path.Get(), *set); // warm up: the header and the line buffer
    const long before = AllocationCount();
    int appends = 0;
    for (auto _ : state) {
        const QString target = path.Get();
        benchmark::DoNotOptimize(writer.Append(target, *set));
        if (++appends % kAppendsPerFile == 0) {
            state.PauseTiming();
            QFile::remove(target);
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_set"] = double(AllocationCount() - before) / double(state.iterations());
    ReportFrames(state, frames);
}
BENCHMARK(BM_RecordSampleSet)->Arg(128)->Arg(16);

// Baseline: the same bytes appended to a file per set, without formatting.
void BM_AppendBytesOnly(benchmark::State &state)
{
    const int frames = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bytes.csv"));
    QByteArray bytes;
    DataFileWriter::Format(*RealisticSet(frames), false, bytes);
    int appends = 0;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        benchmark::DoNotOptimize(file.write(bytes));
        file.close();
        if (++appends % kAppendsPerFile == 0) {
            state.PauseTiming();
            QFile::remove(path);
            state.ResumeTiming();
        }
    }
    ReportFrames(state, frames);
}
BENCHMARK(BM_AppendBytesOnly)->Arg(128)->Arg(16);

// A 32-channel recording of about 64 MB, written once per process.
const QString &ReplayFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("replay.csv"));
        DataFileWriter writer;
        for (uint32_t k = 0; k < 600; ++k)
            writer.Append(p, *RealisticSet(128, k * 128));
        return p;
    }();
    return path;
}

void BM_ReplayParse(benchmark::State &state)
{
    const QString &path = ReplayFile();
    const int64_t bytes = QFile(path).size();
    auto set = std::make_unique<SampleSet>();
    DataFileReader reader;
    long allocations = 0;
    uint64_t lines = 0;
    for (auto _ : state) {
        reader.Open(path);
        const long before = AllocationCount();
        while (!reader.AtEnd())
            benchmark::DoNotOptimize(reader.ReadBlock(*set));
        allocations += AllocationCount() - before;
        lines += reader.FramesRead();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["allocs_per_line"] = double(allocations) / double(std::max<uint64_t>(lines, 1));
    state.counters["misfit_lines"] = double(reader.MisfitLines());
}
BENCHMARK(BM_ReplayParse)->Unit(benchmark::kMillisecond);

// Baseline: the same file read in the reader's 1 MiB pieces, not parsed.
void BM_ReadFileOnly(benchmark::State &state)
{
    const QString &path = ReplayFile();
    const int64_t bytes = QFile(path).size();
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        while (file.read(buffer.get(), 1 << 20) > 0)
            benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_ReadFileOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
