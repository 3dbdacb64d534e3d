/*
 * Tests FrameHistory, the packed store of frames, each with a sample number and base, current and
 * difference values per slot, against PlainFrames, which keeps every value as it is. Fill puts
 * randomly sized sets into both stores. ExpectSame then compares every value and the results of
 * 300 random MinMax ranges. Other tests cover runs of non-decreasing numbers, packing density on
 * noisy data, one shared history read by WaveStore and TableRowStore, and the byte budget that
 * drops whole oldest blocks from both views. The last test covers reading the budget setting from
 * text.
 */
#include "GeneratedRun.h"
#include "SampleSetMaker.h"
#include "views/FrameHistory.h"
#include "views/HistoryBudget.h"
#include "views/TableRowStore.h"
#include "views/WaveStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

// What a plain store would hold: every frame's sample number and values.
struct PlainFrames
{
    // One entry per frame, in the order the frames were appended.
    std::vector<uint32_t> numbers;
    // Always 32 slots per kind, so frames with different channel counts line up.
    std::vector<std::vector<int>> values[3]; // [kind][slot][frame]

    void add(const SampleSet &set)
    {
        for (int kind = 0; kind < 3; ++kind)
            values[kind].resize(32);
        for (int j = 0; j < set.sampleCount; ++j) {
            numbers.push_back(set.sampleNumbers[j]);
            for (int s = 0; s < 32; ++s) {
                // Slots a set does not carry are recorded as 0, and the mixed-width test expects
                // the history to read back 0 for them too.
                const bool carried = s < set.channelCount;
                values[0][size_t(s)].push_back(carried ? set.baseValues[s][j] : 0);
                values[1][size_t(s)].push_back(carried ? set.currentValues[s][j] : 0);
                values[2][size_t(s)].push_back(carried ? set.differenceValues[s][j] : 0);
            }
        }
    }
};

// Fills frames with a value pattern per slot; slot 0 differences are
// base - current, slot 1 current - base, slot 2 neither (stored as they are).
using Pattern = std::function<int(uint64_t frame, int slot)>;

// A fixed seed makes set sizes of 1..128 frames, so block boundaries fall at varying places inside
// sets. Numbers step by one from firstNumber.
void Fill(FrameHistory &frames, PlainFrames &plain, uint64_t count, int channels, const Pattern &base,
          const Pattern &current, uint32_t firstNumber = 0)
{
    std::mt19937 rng(5);
    auto set = std::make_unique<SampleSet>();
    set->channelCount = uint8_t(channels);
    for (uint64_t f = 0; f < count;) {
        // Set size is the smaller of the frames still to go and a random 1..128.
        const int n = int(std::min<uint64_t>(count - f, 1 + rng() % 128));
        set->sampleCount = n;
        for (int j = 0; j < n; ++j, ++f) {
            set->sampleNumbers[j] = firstNumber + uint32_t(f);
            for (int s = 0; s < channels; ++s) {
                const uint16_t b = uint16_t(base(f, s)), c = uint16_t(current(f, s));
                set->baseValues[s][j] = b;
                set->currentValues[s][j] = c;
                // The difference is wrapped to uint16, then read as int16, the way the int16 field
                // stores it.
                set->differenceValues[s][j] = s % 3 == 0 ? int16_t(uint16_t(b - c))
                                            : s % 3 == 1 ? int16_t(uint16_t(c - b))
                                                         : int16_t(rng());
            }
        }
        frames.Append(*set);
        plain.add(*set);
    }
}

// Checks the frame count, then every number and value, then MinMax against minmax_element over the
// same frames.
void ExpectSame(const FrameHistory &frames, const PlainFrames &plain, int channels, const char *what)
{
    // Indexes are used directly as plain positions, so the history must start at frame 0 here,
    // with nothing dropped.
    ASSERT_EQ(frames.end() - frames.begin(), plain.numbers.size()) << what;
    for (uint64_t f = frames.begin(); f < frames.end(); ++f) {
        ASSERT_EQ(frames.x(f), plain.numbers[f]) << what << " frame " << f;
        for (int kind = 0; kind < 3; ++kind)
            for (int s = 0; s < channels; ++s)
                ASSERT_EQ(frames.Value(f, kind, s), plain.values[kind][size_t(s)][f])
                    << what << " frame " << f << " kind " << kind << " slot " << s;
    }
    std::mt19937 rng(9);
    for (int k = 0; k < 300; ++k) {
        uint64_t a = rng() % plain.numbers.size(), b = rng() % plain.numbers.size();
        if (a > b)
            std::swap(a, b);
        // Making b one past the end gives a half-open range that is never empty and never exceeds
        // the frame count.
        ++b;
        const int kind = int(rng() % 3), s = int(rng() % uint32_t(channels));
        int lo, hi;
        frames.MinMax(a, b, kind, s, lo, hi);
        const auto &v = plain.values[kind][size_t(s)];
        const auto [mn, mx] = std::minmax_element(v.begin() + ptrdiff_t(a), v.begin() + ptrdiff_t(b));
        ASSERT_EQ(lo, *mn) << what << " " << a << ".." << b;
        ASSERT_EQ(hi, *mx) << what << " " << a << ".." << b;
    }
}

} // namespace

TEST(FrameHistory, EveryValueComesBackAcrossBlockBoundaries)
{
    std::mt19937 rng(1);
    const struct
    {
        const char *what;
        Pattern base, current;
    } cases[] = {
        {"random", [&](uint64_t, int) { return int(rng() & 0xFFFF); }, [&](uint64_t, int) { return int(rng() & 0xFFFF); }},
        {"constant", [](uint64_t, int s) { return 1000 + s; }, [](uint64_t, int) { return 0; }},
        {"ramp", [](uint64_t f, int s) { return int((f * 7 + uint64_t(s)) & 0xFFFF); },
         [](uint64_t f, int) { return int(65535 - (f & 0xFFFF)); }},
        {"full swing", [](uint64_t f, int) { return f % 2 ? 65535 : 0; }, [](uint64_t f, int) { return f % 2 ? 0 : 65535; }},
        {"noise and presses", [&](uint64_t, int s) { return 1500 + 40 * s + int(rng() % 51); },
         [&](uint64_t f, int s) { return 1500 + 40 * s - (f % 3000 < 400 ? 300 : 0) + int(rng() % 51); }},
    };
    for (const auto &c : cases) {
        FrameHistory frames;
        PlainFrames plain;
        // Starting at 0xFFFFFF00, the uint32 numbers wrap to 0 after 256 frames, so each case also
        // meets numbering that goes back.
        Fill(frames, plain, 3 * FrameHistory::kBlockFrames + 300, 5, c.base, c.current, 0xFFFFFF00u);
        ExpectSame(frames, plain, 5, c.what);
    }
}

TEST(FrameHistory, ChannelCountsChangingAndNumbersGoingBack)
{
    FrameHistory frames;
    PlainFrames plain;
    for (int round = 0; round < 12; ++round) {
        // 3, 32 and 1 channels by turns, numbering restarting at 0 each time.
        const std::vector<int> widths = {3, 32, 1};
        std::vector<int> channels(size_t(widths[size_t(round % 3)]));
        for (size_t s = 0; s < channels.size(); ++s)
            channels[s] = int(s);
        for (uint32_t i = 0; i < 12; ++i) {
            // Each round numbers its 12 sets from 0 to 1535, so every round opens a new run: 12
            // runs in all.
            auto set = MakeSampleSet(channels, 128, i * 128);
            frames.Append(*set);
            plain.add(*set);
        }
    }
    ExpectSame(frames, plain, 32, "mixed");
    EXPECT_EQ(frames.runCount(), 12);
    // Frame 5 lies in the first run, which ends after 12 * 128 = 1536 frames.
    EXPECT_EQ(frames.runEnd(5), 12u * 128u);
    // The search covers the second run, frames 1536..3071, whose numbers start at 0. The first one
    // not below 300 is 300 frames in.
    EXPECT_EQ(frames.lowerBound(12 * 128, 24 * 128, 300), 12u * 128u + 300u);
}

TEST(FrameHistory, RepeatedSampleNumbersStayInOneRun)
{
    // 5, 5, 7 never decrease: one run. The 3 after them starts the second.
    FrameHistory frames;
    auto set = MakeSampleSet({3}, 4, 0);
    const uint32_t numbers[] = {5, 5, 7, 3};
    std::copy(std::begin(numbers), std::end(numbers), set->sampleNumbers);
    frames.Append(*set);
    EXPECT_EQ(frames.runCount(), 2);
    for (uint64_t f = 0; f < 3; ++f)
        EXPECT_EQ(frames.runEnd(f), 3u) << f;
    EXPECT_EQ(frames.runEnd(3), 4u);
    for (uint64_t f = 0; f < 4; ++f)
        EXPECT_EQ(frames.x(f), numbers[f]) << f;
    // Among frames 0..2 (numbers 5, 5, 7), the first not below 6 is frame 2.
    EXPECT_EQ(frames.lowerBound(0, 3, 6), 2u);
}

TEST(FrameHistory, NoiseTakesAFewBitsPerValue)
{
    // 32 channels with noise of 25 counts either way and key presses, as the
    // simulator sends them: values and sample numbers under 60 bytes a frame.
    FrameHistory frames;
    GeneratedRun run(32);
    auto set = std::make_unique<SampleSet>();
    std::mt19937 rng(3);
    // Enough 128-frame sets to fill 100 blocks, so the average is not skewed by a partly filled
    // block.
    const int sets = 100 * int(FrameHistory::kBlockFrames) / 128;
    for (int i = 0; i < sets; ++i) {
        run.next(*set);
        for (int s = 0; s < 32; ++s)
            for (int j = 0; j < 128; ++j) {
                // Adds noise of up to 25 either way to the current values, then recomputes the
                // difference so it stays base minus current.
                set->currentValues[s][j] = uint16_t(set->currentValues[s][j] + int(rng() % 51) - 25);
                set->differenceValues[s][j] = int16_t(set->baseValues[s][j] - set->currentValues[s][j]);
            }
        frames.Append(*set);
    }
    const double perFrame = double(frames.bytes()) / double(frames.end());
    EXPECT_LT(perFrame, 60.0);
}

TEST(FrameHistory, BothViewsReadOneHistoryAndAgreeWithAPlainStore)
{
    auto frames = std::make_shared<FrameHistory>();
    WaveStore wave;
    wave.ShareFrames(frames);
    wave.SetSplit(true);
    TableRowStore table;
    table.ShareFrames(frames);
    PlainFrames plain;
    GeneratedRun run(8);
    auto set = std::make_unique<SampleSet>();
    for (int i = 0; i < 100; ++i) {
        // Set sizes cycle through 1..128.
        run.next(*set, 1 + i % 128);
        wave.AddSampleSet(*set);
        table.AppendSampleSet(*set, 7);
        plain.add(*set);
    }
    // Stored once: every set went in once.
    ASSERT_EQ(frames->end(), plain.numbers.size());
    ASSERT_EQ(table.rowCount(), plain.numbers.size());
    for (uint64_t r = 0; r < table.rowCount(); r += 7) {
        // Column 0 is the sample number. After it come triples per slot: column c holds kind (c -
        // 1) % 3 of slot (c - 1) / 3.
        ASSERT_EQ(table.cellText(r, 0), QString::number(plain.numbers[r]));
        for (int col = 1; col < table.columnCount(); ++col)
            ASSERT_EQ(table.cellText(r, col), QString::number(plain.values[(col - 1) % 3][size_t((col - 1) / 3)][r]))
                << r << " " << col;
    }
    for (int kind = 0; kind < 3; ++kind)
        for (int s = 0; s < 8; ++s) {
            // With the split on, wave series kind * 32 + slot reads that kind of that slot.
            const SeriesHistory &h = *wave.series(kind * 32 + s).history;
            ASSERT_EQ(h.count(), plain.numbers.size());
            for (uint64_t i = h.begin(); i < h.end(); i += 5)
                ASSERT_EQ(h.value(i), plain.values[kind][size_t(s)][i]);
        }
}

TEST(FrameHistory, TheBudgetDropsWholeOldestBlocksFromBothViews)
{
    auto frames = std::make_shared<FrameHistory>();
    frames->SetBudget(1); // below the least: the least
    EXPECT_EQ(frames->budget(), FrameHistory::kMinimumBudget);
    WaveStore wave;
    wave.ShareFrames(frames);
    TableRowStore table;
    table.ShareFrames(frames);
    uint64_t tableDropped = 0;
    // The handler is called both before and after a drop, so only the after-call is counted.
    table.SetDropHandler([&](uint64_t rows, bool before) {
        if (!before)
            tableDropped += rows;
    });
    // Full-swing random values: the worst case for packing.
    std::mt19937 rng(2);
    auto set = MakeSampleSet({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 128, 0);
    uint32_t number = 0;
    uint64_t sent = 0;
    // Runs until three whole blocks have been dropped.
    while (frames->droppedFrames() < 3 * FrameHistory::kBlockFrames) {
        for (int j = 0; j < 128; ++j) {
            set->sampleNumbers[j] = number++;
            for (int s = 0; s < 16; ++s) {
                set->baseValues[s][j] = uint16_t(rng());
                set->currentValues[s][j] = uint16_t(rng());
                set->differenceValues[s][j] = int16_t(rng());
            }
        }
        wave.AddSampleSet(*set);
        table.AppendSampleSet(*set, 7);
        sent += 128;
        // Bytes may exceed the budget by no more than one set's raw values (128 frames * 16 slots
        // * 3 kinds * 2 bytes) plus 4096.
        ASSERT_LE(frames->bytes(), frames->budget() + 128 * 16 * 3 * 2 + 4096);
    }
    EXPECT_EQ(frames->droppedFrames() % FrameHistory::kBlockFrames, 0u);
    // Frame indexes stay absolute after a drop, so the first one kept equals the count dropped.
    EXPECT_EQ(frames->begin(), frames->droppedFrames());
    // Both views now start at the same frame, and everything after it is there once.
    EXPECT_EQ(tableDropped, frames->droppedFrames());
    EXPECT_EQ(table.rowCount(), sent - frames->droppedFrames());
    const SeriesHistory &h = *wave.series(0).history;
    EXPECT_EQ(h.count(), table.rowCount());
    // Numbers here equal frame indexes, so the first row shows the first frame kept.
    EXPECT_EQ(table.cellText(0, 0), QString::number(frames->begin()));
    EXPECT_EQ(frames->x(h.firstTimelineIndex(frames->end())), frames->begin());
    // Table column 1 is kind 0, slot 0, the same values as wave series 0.
    EXPECT_EQ(table.cellText(0, 1), QString::number(h.value(h.begin())));
}

// DefaultHistoryBudget is the fallback for text that is empty, not a number, zero, negative,
// followed by other characters or too large. Surrounding spaces are accepted, a number counts in
// mebibytes (shifted left by 20), and 1 MiB is raised to the minimum.
TEST(HistoryBudget, ASettingInMebibytesOrTheDefault)
{
    const uint64_t fallback = DefaultHistoryBudget();
    EXPECT_GE(fallback, FrameHistory::kMinimumBudget);
    const struct
    {
        const char *text;
        uint64_t budget;
    } cases[] = {
        {"", fallback},        {"abc", fallback},     {"0", fallback},
        {"-5", fallback},      {"12x", fallback},     {"99999999999999", fallback},
        {" 512 ", 512u << 20}, {"1", FrameHistory::kMinimumBudget},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HistoryBudgetFromText(QString::fromLatin1(c.text)), c.budget) << c.text;
}
