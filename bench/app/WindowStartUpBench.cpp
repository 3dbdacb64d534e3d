// The main window's start-up with a large chip catalogue: reading the Data
// folder, building both pages (the chip list holds every chip) and the first
// paint, offscreen. Sizes: 10 generated chips (the baseline in the same run,
// about a bundled catalogue), 1,000 and 20,000. Run with --benchmark_repetitions=3
// for the median, minimum and maximum; cpu_s counts every thread's CPU.

#include "GeneratedCatalogue.h"
#include "app/CKelvraDlg.h"
#include "platform/ProgramFolder.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>

#include <sys/resource.h>

namespace {

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// range(0): generated chips.
void BM_WindowStartUp(benchmark::State &state)
{
    const int chips = int(state.range(0));
    SetProgramFolderForTesting(GeneratedCatalogueFolder(chips));
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        {
            CKelvraDlg window;
            window.show();
            QApplication::processEvents();
            window.grab(); // the first paint, as the screen would get it
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        QApplication::processEvents();
        cpu += ProcessCpuSeconds() - cpuBefore;
    }
    state.counters["chips"] = chips;
    state.counters["cpu_s"] = cpu / double(state.iterations());
    SetProgramFolderForTesting(QString());
}
BENCHMARK(BM_WindowStartUp)->Arg(10)->Arg(1000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvra-bench-app"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
