// The key test's step function on any run of sample sets: whatever the channel
// lists, masks, counts and values, it reads and writes inside its arrays, keeps
// at most one table row per key (32), finishes at most 32 keys, and says the test
// is done exactly once; after that it ignores further sets.
//
// Input: byte 0 chooses the key map (odd: key k on channel k; even: the next 32
// bytes, signed, are the map). Then sets, each a header of 6 bytes: channel count
// (raw, may exceed 32), display mask byte (repeated in every byte of the mask),
// compare value, minimum threshold, sample count (signed, may be out of range),
// repeats (1 to 16); then per slot: channel number, level (signed), threshold.
// A slot's samples are level * 4 with a small ripple.

#include "FuzzTarget.h"

#include "keytest/KeyTestRun.h"
#include "model/SampleSet.h"

#include <algorithm>
#include <memory>

namespace {

struct Input
{
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16 * 1024)
        return 0;
    Input in{data, size};
    KeyTestRun::KeyMap keyMap{};
    const bool identity = in.byte() & 1;
    for (int k = 0; k < KeyTestRun::kMaxKeys; ++k)
        keyMap[size_t(k)] = identity ? k : int32_t(int8_t(in.byte()));

    static auto set = std::make_unique<SampleSet>();
    auto test = std::make_unique<KeyTestRun>();
    test->SetPercent(40);
    test->Start();
    int doneSignals = 0;
    std::vector<KeyTestMessage> messages;
    while (!in.empty()) {
        set->channelCount = in.byte();
        set->displayMask.store(uint32_t(in.byte()) * 0x01010101u);
        set->compareValue = int32_t(int8_t(in.byte())) * 8;
        set->minimumThreshold = in.byte();
        set->sampleCount = int32_t(int8_t(in.byte())) * 2;
        const int repeats = 1 + in.byte() % 16;
        const int slotCount = std::min<int>(set->channelCount, SampleSet::kMaxChannels);
        for (int s = 0; s < slotCount; ++s) {
            set->channelNumbers[s] = in.byte();
            const int level = int8_t(in.byte()) * 4;
            set->deviceThresholds[s] = uint16_t(in.byte() * 4);
            for (int j = 0; j < SampleSet::kMaxSamples; ++j)
                set->differenceValues[s][j] = int16_t(level + (j % 3) - 1);
        }
        for (int r = 0; r < repeats; ++r) {
            const bool wasRunning = test->Running();
            messages.clear();
            const bool done = test->OnSampleSet(*set, keyMap, messages);
            FUZZ_CHECK(test->Rows().size() <= size_t(KeyTestRun::kMaxKeys));
            FUZZ_CHECK(test->Results().testedCount >= 0 && test->Results().testedCount <= KeyTestRun::kMaxKeys);
            FUZZ_CHECK(done == (wasRunning && !test->Running()));
            FUZZ_CHECK(wasRunning || messages.empty());
            doneSignals += done;
            FUZZ_CHECK(doneSignals <= 1);
        }
        if (in.byte() == 0xA5) // now and then, a change of the percentage mid-test
            test->SetPercent(int(in.byte()) % 103 - 1); // -1 to 101: outside 1..100 suggests nothing
    }
    return 0;
}
