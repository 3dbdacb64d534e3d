#include "GeneratedRun.h"
#include "keytest/KeyStatus.h"
#include "debugpage/KeyStatusView.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

// What the key status costs the user-interface thread per 128-frame,
// 32-channel sample set, and what drawing its 32 tiles costs; the baseline is
// BM_ViewsHandlers of this program, the two views' handlers on the same kind
// of set, in the same run.
namespace {

// A generated run whose frames carry device thresholds of 50: its presses
// (differences of 90 and more) touch, its noise does not.
std::vector<std::unique_ptr<SampleSet>> ThresholdSets(int count)
{
    GeneratedRun run(32);
    std::vector<std::unique_ptr<SampleSet>> sets;
    for (int i = 0; i < count; ++i) {
        auto set = std::make_unique<SampleSet>();
        set->thresholdsPresent = 1;
        set->compareValue = 30;
        for (uint16_t &threshold : set->deviceThresholds)
            threshold = 50;
        run.next(*set);
        sets.push_back(std::move(set));
    }
    return sets;
}

void BM_KeyStatusSampleSet(benchmark::State &state)
{
    const auto sets = ThresholdSets(200); // every channel pressed several times
    KeyStatus status;
    status.StartRun(true);
    size_t i = 0;
    for (auto _ : state)
        status.OnSampleSet(*sets[i++ % sets.size()]);
    // The figures are read as a refresh reads them, so nothing is left out.
    int touches = 0;
    for (int s = 0; s < status.ChannelCount(); ++s)
        touches += int(status.ChannelStatus(s).touchCount);
    benchmark::DoNotOptimize(touches);
    state.counters["touches"] = touches;
}

// One refresh of the page at the main window's size: every tile's figures
// worked out and drawn.
void BM_KeyStatusRefresh(benchmark::State &state)
{
    const auto sets = ThresholdSets(200);
    std::array<int32_t, 32> keys{};
    for (int k = 0; k < 32; ++k)
        keys[k] = k;
    KeyStatusView view;
    view.SetKeyMap(&keys);
    view.resize(845, 723);
    view.show();
    view.StartRun(true);
    for (const auto &set : sets)
        view.OnSampleSet(*set);
    // Until the offscreen window is exposed, nothing would be drawn.
    for (int i = 0; i < 100 && view.PaintCount() == 0; ++i) {
        QCoreApplication::processEvents();
        view.RefreshNow();
    }
    const int before = view.PaintCount();
    for (auto _ : state)
        view.RefreshNow();
    state.counters["paints"] = benchmark::Counter(double(view.PaintCount() - before) / double(state.iterations()));
}

} // namespace

BENCHMARK(BM_KeyStatusSampleSet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyStatusRefresh)->Unit(benchmark::kMicrosecond);
