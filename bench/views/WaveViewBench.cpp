#include "GeneratedRun.h"
#include "ProcessMemory.h"
#include "views/CWaveDlg.h"

#include <QElapsedTimer>

#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <memory>

// The waveform view in the split layout (96 series: 32 channels x 3 kinds), in
// the compressed display, holding a given number of points per series. One view
// is kept and reused by the benchmarks of the same size.
namespace {

struct FilledWaveView
{
    int64_t points = -1;
    std::unique_ptr<CWaveDlg> view;
    std::unique_ptr<GeneratedRun> run;
    std::unique_ptr<SampleSet> set;
    double bytesPerValue = 0;
    double residentPerValue = 0;
    double firstRepaintMs = 0;
};

FilledWaveView &WaveView(int64_t points)
{
    // Never destroyed: it must not outlive the QApplication at exit.
    static FilledWaveView &filled = *new FilledWaveView;
    if (filled.points == points)
        return filled;
    filled.view.reset();
    const uint64_t before = ResidentBytes();
    filled.points = points;
    filled.view = std::make_unique<CWaveDlg>();
    filled.view->resize(1200, 700);
    filled.view->show();
    filled.view->OnSplitWaves(1);
    filled.run = std::make_unique<GeneratedRun>(32);
    filled.set = std::make_unique<SampleSet>();
    for (int64_t held = 0; held < points; held += SampleSet::kMaxSamples) {
        filled.run->next(*filled.set, int(std::min<int64_t>(SampleSet::kMaxSamples, points - held)));
        filled.view->OnSampleSet(*filled.set);
    }
    QElapsedTimer first;
    first.start();
    filled.view->RepaintNow();
    filled.firstRepaintMs = double(first.nsecsElapsed()) / 1e6;
    const double values = double(points) * WaveStore::kSeriesCount;
    filled.bytesPerValue = double(filled.view->Store().bytes()) / values;
    filled.residentPerValue = double(ResidentBytes() - before) / values;
    return filled;
}

void BM_WaveSampleSetHandler(benchmark::State &state)
{
    FilledWaveView &w = WaveView(state.range(0));
    // The run goes on where the filling stopped, so sample numbers keep rising.
    SampleSet &set = *w.set;
    w.run->next(set);
    for (auto _ : state) {
        w.view->OnSampleSet(set);
        for (uint32_t &number : set.sampleNumbers)
            number += SampleSet::kMaxSamples;
    }
    state.counters["held_per_series"] = double(w.points);
}

void BM_WaveRepaint(benchmark::State &state)
{
    FilledWaveView &w = WaveView(state.range(0));
    // As in a run: a sample set arrives, then the coalesced repaint draws.
    for (auto _ : state) {
        state.PauseTiming();
        w.run->next(*w.set);
        w.view->OnSampleSet(*w.set);
        state.ResumeTiming();
        w.view->RepaintNow();
    }
    state.counters["first_repaint_ms"] = w.firstRepaintMs;
    state.counters["summary_bytes_per_value"] =
        double(w.view->DrawingSummaryBytes()) / (double(w.points) * WaveStore::kSeriesCount);
    state.counters["bytes_per_value"] = w.bytesPerValue;
    state.counters["resident_per_value"] = w.residentPerValue;
    qint64 drawn = 0;
    for (int c = 0; c < 3; ++c)
        drawn += w.view->DrawnPointCount(c);
    state.counters["points_drawn"] = double(drawn);
}

// The baseline a typical tool uses: every point in QCustomPlot's own graphs.
void BM_PlainQCustomPlotRepaint(benchmark::State &state)
{
    const int64_t points = state.range(0);
    QWidget page;
    page.resize(1200, 700);
    QCustomPlot *charts[3];
    GeneratedRun run(32);
    SampleSet set;
    QVector<QCPGraphData> data[96];
    for (int64_t held = 0; held < points; held += SampleSet::kMaxSamples) {
        const int n = int(std::min<int64_t>(SampleSet::kMaxSamples, points - held));
        run.next(set, n);
        for (int e = 0; e < 96; ++e) {
            const int kind = e / 32, slot = e % 32;
            for (int j = 0; j < n; ++j) {
                const double y = kind == 0 ? set.baseValues[slot][j]
                    : kind == 1            ? set.currentValues[slot][j]
                                           : set.differenceValues[slot][j];
                data[e].append(QCPGraphData(set.sampleNumbers[j], y));
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        charts[c] = new QCustomPlot(&page);
        charts[c]->setGeometry(0, c * 233, 1200, 233);
        charts[c]->setNotAntialiasedElements(QCP::aePlottables);
    }
    for (int e = 0; e < 96; ++e) {
        QCPGraph *g = charts[e / 32]->addGraph();
        g->data()->set(data[e], true);
        data[e] = {};
    }
    page.show();
    for (int c = 0; c < 3; ++c) {
        charts[c]->xAxis->rescale();
        charts[c]->yAxis->setRange(c == 2 ? QCPRange(-5, 5) : QCPRange(0, 3000));
    }
    for (auto _ : state)
        for (QCustomPlot *chart : charts)
            chart->replot(QCustomPlot::rpQueuedRefresh);
}

} // namespace

// Sizes in ascending order, so that each filled view serves both benchmarks,
// and each repaint before the handler: the handler adds
// 1000 x 128 points per series, little beside 10 million, a lot beside 10 thousand,
// and its cost does not depend on what is held.
BENCHMARK(BM_WaveRepaint)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveSampleSetHandler)->Arg(10'000)->Iterations(1000)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaveRepaint)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveRepaint)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveSampleSetHandler)->Arg(10'000'000)->Iterations(1000)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQCustomPlotRepaint)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
