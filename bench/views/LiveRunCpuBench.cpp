#include "LiveRunOnSimulator.h"
#include "ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// The whole program in a live run as a user meets it: the main window at its
// own size (offscreen) on the debugging page, against the device simulator
// program at 2,000,000 baud with 32 channels, noise 25 and key presses. Each
// case runs three times for a fixed number of frames and reports the program's
// CPU time per frame (median, minimum, maximum) beside the simulator's own CPU
// time per frame in the same runs, the baseline.
namespace {

using namespace livebench;

constexpr uint32_t kWarmUpFrames = 3000;
constexpr uint32_t kFrames = 15000;

struct RunCost
{
    double programPerFrame = 0, simulatorPerFrame = 0;
    bool ok = false;
};

RunCost MeasureOnce(Shown shown)
{
    RunCost cost;
    LiveRunOnSimulator run;
    if (!run.Start(32, shown) || !run.WaitForFrames(kWarmUpFrames))
        return cost;
    const uint32_t first = run.Frames();
    const double program0 = ProcessCpu(), sim0 = run.SimulatorCpu();
    if (!run.WaitForFrames(first + kFrames))
        return cost;
    const double program1 = ProcessCpu(), sim1 = run.SimulatorCpu();
    const uint32_t done = run.Frames() - first;
    cost.programPerFrame = (program1 - program0) / done;
    cost.simulatorPerFrame = (sim1 - sim0) / done;
    cost.ok = true;
    return cost;
}

void BM_LiveRunCpu(benchmark::State &state)
{
    const Shown shown = Shown(state.range(0));
    std::vector<double> program, simulator;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            const RunCost c = MeasureOnce(shown);
            if (!c.ok) {
                state.SkipWithError("the live run did not deliver its frames");
                return;
            }
            program.push_back(c.programPerFrame * 1e6);
            simulator.push_back(c.simulatorPerFrame * 1e6);
        }
        state.SetIterationTime(1);
    }
    std::sort(program.begin(), program.end());
    std::sort(simulator.begin(), simulator.end());
    state.counters["us_per_frame_median"] = program[1];
    state.counters["us_per_frame_min"] = program[0];
    state.counters["us_per_frame_max"] = program[2];
    state.counters["sim_us_per_frame_median"] = simulator[1];
    state.counters["ratio_to_sim"] = simulator[1] > 0 ? program[1] / simulator[1] : 0;
}

} // namespace

// 0 waveforms shown, 1 table shown, 2 display paused, 3 window minimised.
BENCHMARK(BM_LiveRunCpu)->DenseRange(0, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Resident memory growth per frame in a live run with the table shown, after
// the first blocks of the history are in place, and what the history holds per
// frame. Run each channel count in a process of its own: memory that an earlier
// run freed is reused without growing the resident size.
void BM_LiveRunMemory(benchmark::State &state)
{
    const int channels = int(state.range(0));
    const uint32_t warmUp = 5 * 4096, frames = channels > 8 ? 60000 : 150000;
    for (auto _ : state) {
        LiveRunOnSimulator run;
        if (!run.Start(channels, Shown::Table) || !run.WaitForFrames(warmUp)) {
            state.SkipWithError("the live run did not deliver its frames");
            return;
        }
        const uint32_t first = run.Frames();
        const uint64_t before = ResidentBytes();
        if (!run.WaitForFrames(first + frames)) {
            state.SkipWithError("the live run did not deliver its frames");
            return;
        }
        const double grown = double(ResidentBytes()) - double(before);
        state.counters["bytes_per_frame"] = grown / double(run.Frames() - first);
        const FrameHistory &history = run.History();
        state.counters["history_bytes_per_frame"] = double(history.bytes()) / double(history.end() - history.begin());
        state.SetIterationTime(1);
    }
}

BENCHMARK(BM_LiveRunMemory)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
