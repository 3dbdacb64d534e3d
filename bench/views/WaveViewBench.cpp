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

// The page sizes of the live display: the window's own size and maximised at 1920 x 1080.
QSize PageSize(int64_t size) { return size == 0 ? QSize(845, 723) : QSize(1900, 950); }

void ShowAndPaint(CWaveDlg &view)
{
    view.RepaintNow();
    // The widget paint that follows a replot, at once rather than from the event loop.
    for (int c = 0; c < 3; ++c)
        if (!view.Chart(c)->isHidden())
            view.Chart(c)->repaint();
}

// CPU of one refresh in a live run: 20 ms of frames at 2,000,000 baud and 32
// channels (17 frames) arrive, then the page refreshes. Split layout, compressed.
void BM_WaveRefresh(benchmark::State &state)
{
    FilledWaveView &w = WaveView(state.range(0));
    w.view->resize(PageSize(state.range(1)));
    ShowAndPaint(*w.view);
    int full = 0, refreshes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.run->next(*w.set, 17);
        w.view->OnSampleSet(*w.set);
        state.ResumeTiming();
        ShowAndPaint(*w.view);
        for (int c = 0; c < 3; ++c)
            full += w.view->Layer(c)->LastUpdateWasFull();
        ++refreshes;
    }
    // Full redraws among the refreshes (the compressed display's width stepping up).
    state.counters["full_redraw_share"] = double(full) / (3.0 * std::max(refreshes, 1));
}

// CPU of a full redraw of the three charts (as after a zoom, pan, resize or
// axis change): each iteration moves the Y ranges a little.
void BM_WaveFullRedraw(benchmark::State &state)
{
    FilledWaveView &w = WaveView(state.range(0));
    w.view->resize(PageSize(state.range(1)));
    ShowAndPaint(*w.view);
    for (auto _ : state) {
        // Away from whatever range the last run left, so every pass is a change.
        const int flip = w.view->Chart(0)->yAxis->range().upper == 3000 ? 1 : 0;
        w.view->Chart(0)->yAxis->setRange(0, 3000 + flip);
        w.view->Chart(1)->yAxis->setRange(0, 3000 + flip);
        w.view->Chart(2)->yAxis->setRange(-5, 5 + flip);
        ShowAndPaint(*w.view);
        for (int c = 0; c < 3; ++c)
            if (!w.view->Layer(c)->LastUpdateWasFull())
                state.SkipWithError("not a full redraw");
    }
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
// Refresh and full redraw per size held, at the window's own size (0) and maximised (1).
BENCHMARK(BM_WaveRefresh)->Args({10'000, 0})->Args({10'000, 1})->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveFullRedraw)->Args({10'000, 0})->Args({10'000, 1})->Args({5000, 1})->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveRepaint)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveRepaint)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveSampleSetHandler)->Arg(10'000'000)->Iterations(1000)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaveRefresh)->Args({10'000'000, 0})->Args({10'000'000, 1})->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveFullRedraw)->Args({10'000'000, 0})->Args({10'000'000, 1})->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQCustomPlotRepaint)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
