// kelvra-cli chips over large generated Data folders: 1,000 and 20,000 chip
// definitions (copies of a bundled one, each under its own name), of which
// only every hundredth has its header template, so nearly every chip looks
// for a template it does not find (the case that once listed the whole folder
// for each chip). Targets: 1,000 chips in at most 0.5 s, 20,000 in at most
// 5 s. Baseline from the same run: reading every file of the folder once.
// Wall time of the real program, one run per repetition; run with
// --benchmark_repetitions=3 for the median, minimum and maximum.

#include "GeneratedCatalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>

#include <sys/resource.h>

namespace {

double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QString DataFolder(int chips)
{
    return GeneratedCatalogueFolder(chips) + QStringLiteral("/Data");
}

void BM_ChipsCommand(benchmark::State &state)
{
    const QString folder = DataFolder(int(state.range(0)));
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = ChildrenCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        QProcess cli;
        cli.setStandardOutputFile(QProcess::nullDevice());
        cli.start(QStringLiteral(KELVRA_CLI), {QStringLiteral("chips"), QStringLiteral("--data"), folder});
        if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
            state.SkipWithError("kelvra-cli chips failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu += ChildrenCpuSeconds() - cpuBefore;
    }
    state.counters["chips"] = double(state.range(0));
    // CPU of the program (all its threads): on a loaded machine the wall time
    // says more about the neighbours.
    state.counters["cpu_s"] = cpu / double(state.iterations());
}
BENCHMARK(BM_ChipsCommand)->Arg(1000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Baseline: every file of the same folder read once, nothing done with it.
void BM_ReadFolderOnly(benchmark::State &state)
{
    const QString folder = DataFolder(int(state.range(0)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(file.readAll());
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ReadFolderOnly)->Arg(1000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
