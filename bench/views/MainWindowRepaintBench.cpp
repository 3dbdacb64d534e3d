#include "GeneratedRun.h"
#include "debugpage/CVexloDlg.h"
#include "app/CKelvraDlg.h"
#include "platform/CTabCtrl.h"
#include "views/CDataDlg.h"
#include "views/CWaveDlg.h"

#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

// The views' redraw inside the main window at its own size, after a long run:
// frames delivered through the debugging page as the reader delivers them,
// then per iteration one more sample set and the redraw it causes.
namespace {

struct FilledWindow
{
    std::unique_ptr<CKelvraDlg> window;
    GeneratedRun run{32};
    std::unique_ptr<SampleSet> set = std::make_unique<SampleSet>();
};

FilledWindow &Window(int64_t frames)
{
    // Never destroyed: it must not outlive the QApplication at exit.
    static FilledWindow &filled = *new FilledWindow;
    static int64_t held = -1;
    if (held == frames)
        return filled;
    filled.window.reset();
    filled.window = std::make_unique<CKelvraDlg>();
    filled.window->show();
    filled.window->tabControl()->SetCurSel(1);
    filled.window->OnTabSelChange(1);
    filled.run = GeneratedRun(32);
    for (int64_t done = 0; done < frames; done += SampleSet::kMaxSamples) {
        filled.run.next(*filled.set);
        filled.window->debugPage()->DeliverToViews(*filled.set);
    }
    held = frames;
    return filled;
}

void ShowInnerPage(CVexloDlg &page, int index)
{
    page.findChild<CTabCtrl *>()->SetCurSel(index);
    page.OnInnerTabChanged(index);
}

// range(1): 1 the waveforms (combined layout, 64 series), 0 the table.
void BM_MainWindowRedraw(benchmark::State &state)
{
    FilledWindow &w = Window(state.range(0));
    CVexloDlg &page = *w.window->debugPage();
    const bool waves = state.range(1) == 1;
    ShowInnerPage(page, waves ? 1 : 0);
    for (auto _ : state) {
        state.PauseTiming();
        w.run.next(*w.set);
        page.DeliverToViews(*w.set);
        state.ResumeTiming();
        if (waves) {
            page.waveView()->RepaintNow();
        } else {
            page.dataView()->RefreshNow();
            page.dataView()->List()->viewport()->repaint();
        }
    }
    state.counters["width"] = page.waveView()->width();
    state.counters["height"] = page.waveView()->height();
}

} // namespace

BENCHMARK(BM_MainWindowRedraw)->Args({100'000, 1})->Args({1'000'000, 1})->Args({1'000'000, 0})->Unit(benchmark::kMillisecond);
