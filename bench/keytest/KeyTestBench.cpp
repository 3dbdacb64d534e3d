#include "GeneratedRun.h"
#include "keytest/KeyTestRun.h"
#include "views/CDataDlg.h"
#include "views/CWaveDlg.h"

#include <benchmark/benchmark.h>

#include <memory>

// What one sample set of 128 frames and 32 channels costs the user-interface
// thread in the key test, against what the two views' handlers cost for the
// same set (the baseline: the reader waits for both on every chunk).
namespace {

std::unique_ptr<SampleSet> KeyTestableSet()
{
    auto set = std::make_unique<SampleSet>();
    set->compareValue = 30;
    set->minimumThreshold = 30;
    for (uint16_t &threshold : set->deviceThresholds)
        threshold = 200;
    return set;
}

// A stretch of a generated run, made before timing starts and played in a loop.
std::vector<std::unique_ptr<SampleSet>> GeneratedSets(int count)
{
    GeneratedRun run(32);
    std::vector<std::unique_ptr<SampleSet>> sets;
    for (int i = 0; i < count; ++i) {
        sets.push_back(KeyTestableSet());
        run.next(*sets.back());
    }
    return sets;
}

KeyTestRun::KeyMap IdentityKeyMap()
{
    KeyTestRun::KeyMap keys{};
    for (int k = 0; k < KeyTestRun::kMaxKeys; ++k)
        keys[k] = k;
    return keys;
}

// Baseline: the waveform view, then the table view, as the page delivers.
void BM_ViewsHandlers(benchmark::State &state)
{
    CWaveDlg wave;
    CDataDlg table;
    wave.resize(1200, 700);
    table.resize(1200, 700);
    wave.show();
    table.show();
    const auto sets = GeneratedSets(80); // about ten thousand samples
    for (const auto &set : sets) {
        wave.OnSampleSet(*set);
        table.OnSampleSet(*set);
    }
    size_t i = 0;
    for (auto _ : state) {
        const SampleSet &set = *sets[i++ % sets.size()];
        wave.OnSampleSet(set);
        table.OnSampleSet(set);
    }
}

// The heaviest step: 128 noise samples of 32 keys, their judgement and rows.
void BM_KeyTestNoiseStep(benchmark::State &state)
{
    GeneratedRun run(32);
    auto set = KeyTestableSet();
    run.next(*set);
    const KeyTestRun::KeyMap keys = IdentityKeyMap();
    KeyTestRun test;
    std::vector<KeyTestMessage> messages;
    for (auto _ : state) {
        test.Start();
        test.OnSampleSet(*set, keys, messages);
        messages.clear();
    }
}

// Every step of whole tests on a generated run whose keys are pressed now and
// then: noise, presses, releases, finished keys, started again when done.
void BM_KeyTestStep(benchmark::State &state)
{
    // 2000 sets: long enough for whole tests of 32 keys with their presses.
    const auto sets = GeneratedSets(2000);
    const KeyTestRun::KeyMap keys = IdentityKeyMap();
    KeyTestRun test;
    test.Start();
    std::vector<KeyTestMessage> messages;
    size_t i = 0;
    for (auto _ : state) {
        if (test.OnSampleSet(*sets[i++ % sets.size()], keys, messages))
            test.Start();
        messages.clear();
    }
}

} // namespace

BENCHMARK(BM_ViewsHandlers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyTestNoiseStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyTestStep)->Unit(benchmark::kMicrosecond);
