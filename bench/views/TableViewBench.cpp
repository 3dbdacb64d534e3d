#include "GeneratedRun.h"
#include "ProcessMemory.h"
#include "views/CDataDlg.h"
#include "views/SampleTableModel.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

// The table view holding a given number of rows of 32 channels.
namespace {

struct FilledTableView
{
    int64_t rows = -1;
    std::unique_ptr<CDataDlg> view;
    double bytesPerRow = 0;
    double residentPerRow = 0;
};

FilledTableView &TableView(int64_t rows)
{
    // Never destroyed: it must not outlive the QApplication at exit.
    static FilledTableView &filled = *new FilledTableView;
    if (filled.rows == rows)
        return filled;
    filled.view.reset();
    const uint64_t before = ResidentBytes();
    filled.rows = rows;
    filled.view = std::make_unique<CDataDlg>();
    filled.view->resize(1200, 700);
    filled.view->show();
    GeneratedRun run(32);
    SampleSet set;
    for (int64_t held = 0; held < rows; held += SampleSet::kMaxSamples) {
        run.next(set, int(std::min<int64_t>(SampleSet::kMaxSamples, rows - held)));
        filled.view->OnSampleSet(set);
        // Refresh as the timer would, about every 20 sample sets.
        if ((held / SampleSet::kMaxSamples) % 20 == 19)
            filled.view->RefreshNow();
    }
    filled.view->RefreshNow();
    QCoreApplication::processEvents();
    filled.bytesPerRow = double(filled.view->Model()->Store().bytes()) / double(rows);
    filled.residentPerRow = double(ResidentBytes() - before) / double(rows);
    return filled;
}

void BM_TableSampleSetHandler(benchmark::State &state)
{
    FilledTableView &t = TableView(state.range(0));
    SampleSet set;
    GeneratedRun run(32);
    run.next(set);
    for (auto _ : state) {
        t.view->OnSampleSet(set);
        for (uint32_t &number : set.sampleNumbers)
            number += SampleSet::kMaxSamples;
    }
    state.counters["bytes_per_row"] = t.bytesPerRow;
    state.counters["resident_per_row"] = t.residentPerRow;
    state.counters["row_values_bytes"] = 4 + 32 * 3 * 2;
}

// One refresh tick: a sample set arrived, the list shows its rows, scrolls to
// the bottom and draws.
void BM_TableRefresh(benchmark::State &state)
{
    FilledTableView &t = TableView(state.range(0));
    SampleSet set;
    GeneratedRun run(32);
    run.next(set);
    for (auto _ : state) {
        state.PauseTiming();
        t.view->OnSampleSet(set);
        state.ResumeTiming();
        t.view->RefreshNow();
        t.view->List()->viewport()->repaint();
    }
}

// Moving the scroll bar over the whole history (the list's window of rows
// moves along) and drawing the rows that come into view.
void BM_TableScrollPage(benchmark::State &state)
{
    FilledTableView &t = TableView(state.range(0));
    QTableView *list = t.view->List();
    QScrollBar *bar = t.view->List()->HistoryBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue(int((int64_t(bar->maximum()) * (step++ % 97)) / 97));
        list->viewport()->repaint();
    }
}

// Reading every cell of one row anywhere in the history, as the list does for
// a row that comes into view.
void BM_TableRowRandomAccess(benchmark::State &state)
{
    FilledTableView &t = TableView(state.range(0));
    const SampleTableModel &model = *t.view->Model();
    uint32_t seed = 7;
    qsizetype characters = 0;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        // The model holds a window of the rows; the store holds them all.
        const uint64_t row = seed % model.Store().rowCount();
        for (int column = 0; column < model.columnCount(); ++column)
            characters += model.Store().cellText(row, column).size();
    }
    benchmark::DoNotOptimize(characters);
}

} // namespace

BENCHMARK(BM_TableRowRandomAccess)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableRowRandomAccess)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableScrollPage)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRefresh)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableSampleSetHandler)->Arg(10'000)->Iterations(1000)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableScrollPage)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRefresh)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableSampleSetHandler)->Arg(10'000'000)->Iterations(1000)->Repetitions(3)->Unit(benchmark::kMicrosecond);
