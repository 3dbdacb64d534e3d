#include "LiveRunOnSimulator.h"
#include "platform/ThreadCpuTime.h"
#include "views/CDataDlg.h"
#include "views/FrameHistory.h"
#include "views/ThresholdLines.h"
#include "views/WaveChartTools.h"
#include "views/WaveCursorPair.h"
#include "views/WaveLayer.h"
#include "views/WaveTimeAxis.h"

#include <benchmark/benchmark.h>

#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

// What an engineer watching a key sees: the main window (offscreen) in a live
// run against the simulator program at 2,000,000 baud, 32 channels. Per case
// (layout and size, or what is shown) three runs, each measured over a fixed
// number of frames after a warm-up; every counter is the median of the three,
// with _min and _max beside it, and load1 is the machine's load at the start.
//   refreshes_per_s    waveform refreshes per second of wall time
//   latency_*_ms       from the read that brought a frame to the end of the
//                      first refresh that shows it, over every frame
//   cpu_share          the program's CPU time over wall time (0.05 = 5 % of a core)
//   ui_cpu_share       the part of it spent on the user-interface thread
//   refresh_cpu_ms     median CPU per refresh, its paint included
//   full_redraws_per_s refreshes per second that drew a whole chart again (the
//                      compressed display's width stepping up, a range change)
//   full_redraw_cpu_ms median CPU of those refreshes
namespace {

using namespace livebench;

constexpr uint32_t kWarmUpFrames = 3000;
constexpr uint32_t kFrames = 10000;

// SplitReading: split at its own size with the automatic range and the legend
// on for all three charts (the legend shows all 32 series).
// ScrollingOwn: combined at its own size in the scrolling display.
// ReadingMax: SplitReading at 1920 x 1080. ThresholdsMax: that plus the
// device's threshold line of every key on the difference chart (the other
// cases draw none). SoloMax: the same with one key (TK05) shown alone.
// SplitCursorsMax: SplitMax with the X axis in seconds and cursors A and B
// placed after the warm-up.
enum Case {
    CombinedOwn,
    CombinedMax,
    SplitOwn,
    SplitMax,
    TableOwn,
    PausedOwn,
    MinimisedOwn,
    SplitReading,
    ScrollingOwn,
    ThresholdsMax,
    SoloMax,
    ReadingMax,
    SplitCursorsMax
};

// Places cursor A at a quarter and B at three quarters of the base chart's X
// range (its fixed Y range holds the simulator's values), each on a point of
// the first series; false when either found none.
bool PlaceCursors(CWaveDlg &wave)
{
    QCustomPlot *chart = wave.Chart(kBaseChart);
    const FrameHistory &frames = *wave.Frames();
    const QCPRange x = chart->xAxis->range();
    bool placed = true;
    for (int which = 0; which < 2; ++which) {
        const double want = x.lower + x.size() * (which == 0 ? 0.25 : 0.75);
        uint64_t f = frames.begin();
        while (f + 1 < frames.end() && frames.x(f) < want)
            ++f;
        const QPointF at(chart->xAxis->coordToPixel(frames.x(f)), chart->yAxis->coordToPixel(frames.Value(f, 0, 0)));
        placed &= wave.Cursors()->Place(which, kBaseChart, at);
    }
    return placed;
}

int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

struct Figures
{
    double refreshesPerSecond = 0, latencyMedian = 0, latencyP90 = 0, latencyMax = 0, cpuShare = 0, uiCpuShare = 0, refreshCpuMs = 0;
    double fullPerSecond = 0, fullCpuMs = 0;
    bool ok = false;
};

Figures MeasureOnce(Case c)
{
    Figures f;
    struct Arrival
    {
        uint64_t framesAfter;
        int64_t ns;
    };
    struct Refresh
    {
        uint64_t framesShown;
        int64_t ns;
        double cpu;
        bool full;
    };
    std::mutex lock;
    std::vector<Arrival> arrivals;
    std::vector<Refresh> refreshes;
    arrivals.reserve(100000);
    refreshes.reserve(10000);

    const Shown shown = c == TableOwn ? Shown::Table
                        : c == PausedOwn ? Shown::Paused
                        : c == MinimisedOwn ? Shown::Minimised
                                            : Shown::Waveforms;
    LiveRunOnSimulator run;
    CWaveDlg *cursorsOn = nullptr;
    const bool started = run.Start(32, shown, [&](CKelvraDlg &window) {
        const bool reading = c == SplitReading || c == ThresholdsMax || c == SoloMax || c == ReadingMax;
        if (c == CombinedMax || c == SplitMax || c == ThresholdsMax || c == SoloMax || c == ReadingMax ||
            c == SplitCursorsMax)
            window.resize(1920, 1080);
        CVexloDlg &page = *window.debugPage();
        if (c == SplitOwn || c == SplitMax || reading || c == SplitCursorsMax)
            page.Item<QCheckBox>(CVexloDlg::IDC_SPLIT)->click();
        page.liveRun().SetArrivalObserver([&](uint64_t frames, int64_t ns) {
            if (ns == 0)
                return;
            std::lock_guard<std::mutex> guard(lock);
            arrivals.push_back({frames, ns});
        });
        CWaveDlg *wave = page.waveView();
        cursorsOn = wave;
        wave->OnCommand(c == ScrollingOwn ? CWaveDlg::ID_SCROLLING : CWaveDlg::ID_COMPRESSED);
        // The automatic range, the legends, the threshold lines and the time
        // axis are remembered: every case sets its own.
        for (int chart = 0; chart < kWaveChartCount; ++chart) {
            wave->Tools()->SetAutoRange(chart, reading);
            wave->Tools()->SetLegendShown(chart, reading);
            if (wave->Thresholds().Shown(chart) != (c == ThresholdsMax || c == SoloMax)) {
                wave->SetMenuChart(chart);
                wave->OnCommand(CWaveDlg::ID_THRESHOLDS);
            }
        }
        if (c == SoloMax) {
            wave->SetMenuKey(5);
            wave->OnCommand(CWaveDlg::ID_SOLO);
        }
        wave->TimeAxis()->SetSecondsChosen(c == SplitCursorsMax);
        QObject::connect(&wave->Pacer(), &RefreshPacer::refreshed, wave, [&refreshes, wave] {
            bool full = false;
            for (int chart = 0; chart < kWaveChartCount; ++chart)
                full |= wave->Layer(chart)->LastUpdateWasFull();
            refreshes.push_back({wave->Frames()->end(), SteadyNs(), wave->Pacer().LastCpu(), full});
        });
    });
    if (!started || !run.WaitForFrames(kWarmUpFrames))
        return f;
    if (c == SplitCursorsMax && !PlaceCursors(*cursorsOn)) {
        std::fprintf(stderr, "the cursors found no point to stand on\n");
        return f;
    }
    const uint32_t first = run.Frames();
    const int64_t wall0 = SteadyNs();
    const double cpu0 = ProcessCpu();
    const double ui0 = ThreadCpuSeconds();
    const size_t refresh0 = refreshes.size();
    if (!run.WaitForFrames(first + kFrames))
        return f;
    const int64_t wall1 = SteadyNs();
    const double cpu1 = ProcessCpu();
    const double ui1 = ThreadCpuSeconds();
    const size_t refresh1 = refreshes.size();
    const double seconds = double(wall1 - wall0) / 1e9;
    f.cpuShare = (cpu1 - cpu0) / seconds;
    f.uiCpuShare = (ui1 - ui0) / seconds;
    f.refreshesPerSecond = double(refresh1 - refresh0) / seconds;
    std::vector<double> cpus, fullCpus;
    for (size_t i = refresh0; i < refresh1; ++i) {
        cpus.push_back(refreshes[i].cpu * 1e3);
        if (refreshes[i].full)
            fullCpus.push_back(refreshes[i].cpu * 1e3);
    }
    f.refreshCpuMs = Percentile(cpus, 0.5);
    f.fullPerSecond = double(fullCpus.size()) / seconds;
    f.fullCpuMs = Percentile(fullCpus, 0.5);

    // Each read's frames wait until the first refresh that shows the last of them.
    std::vector<double> latencies;
    {
        std::lock_guard<std::mutex> guard(lock);
        uint64_t before = 0;
        size_t r = 0;
        for (const Arrival &a : arrivals) {
            const uint64_t frames = a.framesAfter - before;
            before = a.framesAfter;
            if (a.framesAfter <= first || a.framesAfter > first + kFrames)
                continue;
            while (r < refreshes.size() && refreshes[r].framesShown < a.framesAfter)
                ++r;
            if (r == refreshes.size())
                break;
            const double ms = double(refreshes[r].ns - a.ns) / 1e6;
            latencies.insert(latencies.end(), frames, ms);
        }
    }
    if (shown == Shown::Waveforms) {
        f.latencyMedian = Percentile(latencies, 0.5);
        f.latencyP90 = Percentile(latencies, 0.9);
        f.latencyMax = Percentile(latencies, 1.0);
    }
    f.ok = true;
    return f;
}

void BM_LiveDisplay(benchmark::State &state)
{
    const Case c = Case(state.range(0));
    std::vector<Figures> runs;
    const double load = LoadAverage();
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            const Figures f = MeasureOnce(c);
            if (!f.ok) {
                state.SkipWithError("the live run did not deliver its frames");
                return;
            }
            runs.push_back(f);
        }
        state.SetIterationTime(1);
    }
    auto report = [&](const char *name, double Figures::*field) {
        std::vector<double> v;
        for (const Figures &f : runs)
            v.push_back(f.*field);
        std::sort(v.begin(), v.end());
        state.counters[name] = v[1];
        state.counters[std::string(name) + "_min"] = v[0];
        state.counters[std::string(name) + "_max"] = v[2];
    };
    report("refreshes_per_s", &Figures::refreshesPerSecond);
    report("cpu_share", &Figures::cpuShare);
    report("ui_cpu_share", &Figures::uiCpuShare);
    if (c <= SplitMax || c >= SplitReading) {
        report("latency_median_ms", &Figures::latencyMedian);
        report("latency_p90_ms", &Figures::latencyP90);
        report("latency_max_ms", &Figures::latencyMax);
        report("refresh_cpu_ms", &Figures::refreshCpuMs);
        report("full_redraws_per_s", &Figures::fullPerSecond);
        report("full_redraw_cpu_ms", &Figures::fullCpuMs);
    }
    state.counters["load1"] = load;
}

} // namespace

BENCHMARK(BM_LiveDisplay)
    ->Arg(CombinedOwn)->Name("BM_LiveDisplay/combined/own")
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(CombinedMax)->Name("BM_LiveDisplay/combined/max")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(SplitOwn)->Name("BM_LiveDisplay/split/own")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(SplitMax)->Name("BM_LiveDisplay/split/max")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(TableOwn)->Name("BM_LiveDisplay/table/own")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(PausedOwn)->Name("BM_LiveDisplay/paused/own")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(MinimisedOwn)->Name("BM_LiveDisplay/minimised/own")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(SplitReading)->Name("BM_LiveDisplay/split/reading")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(ScrollingOwn)->Name("BM_LiveDisplay/scrolling/own")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(SplitCursorsMax)->Name("BM_LiveDisplay/split/max/cursors")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(ReadingMax)->Name("BM_LiveDisplay/split/max-reading")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(ThresholdsMax)->Name("BM_LiveDisplay/split/max-thresholds")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDisplay)->Arg(SoloMax)->Name("BM_LiveDisplay/split/max-solo")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
