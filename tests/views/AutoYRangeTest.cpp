#include "SeriesFixture.h"
#include "views/AutoYRange.h"
#include "views/VisibleSeries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A live run of one base channel at 1000 samples a second: 1500 with +-6 of
// noise, and a press that lifts it to 1800 from sample 3000 to 3500. Refreshes
// come 30 times a second and look at the newest 1000 samples, as the
// scrolling display shows them; the visible range is read from the history.
struct LiveRun
{
    SeriesFixture run{0};
    AutoYRange autoRange;
    uint32_t next = 0;
    uint32_t seed = 12345;

    int value(uint32_t sample)
    {
        seed = seed * 1103515245u + 12345u;
        const int noise = int((seed >> 16) % 13) - 6;
        return (sample >= 3000 && sample < 3500 ? 1800 : 1500) + noise;
    }
    // Adds the samples up to `until` and refreshes at that time; true when the range moved.
    bool refreshAt(uint32_t until)
    {
        std::vector<uint32_t> xs;
        std::vector<int> ys;
        for (; next < until; ++next) {
            xs.push_back(next);
            ys.push_back(value(next));
        }
        run.add(xs, ys);
        const double from = until > 1000 ? until - 1000 : 0;
        double lo, hi;
        EXPECT_TRUE(VisibleValueRange(run.timeline, run.series, from, until - 1, lo, hi));
        shownLo = lo;
        shownHi = hi;
        return autoRange.Update(lo, hi, int64_t(until)); // one sample per millisecond
    }
    double shownLo = 0, shownHi = 0;
};

TEST(AutoYRange, APressFitsAtOnceAndNoiseDoesNotMoveTheRange)
{
    LiveRun live;
    int movesInNoise = 0;
    for (uint32_t ms = 33; ms < 6000; ms += 33) {
        const bool moved = live.refreshAt(ms);
        const AutoYRange::Span r = live.autoRange.Range();
        // Every refresh shows all visible data, with room above and below.
        EXPECT_LT(r.lower, live.shownLo) << ms;
        EXPECT_GT(r.upper, live.shownHi) << ms;
        if (ms > 1100 && ms < 3000)
            movesInNoise += moved;
        if (ms >= 3000 && ms < 3500) {
            // The press is in view at once: the top is above 1800 + 5 % of the span.
            EXPECT_GE(r.upper, live.shownHi + 0.05 * (live.shownHi - live.shownLo) - 1e-9) << ms;
        }
        if (ms >= 4500 && ms < 5400) {
            // The press left the view at 4500: the range stays wide for a second.
            EXPECT_GT(r.upper, 1800) << ms;
        }
        if (ms >= 5600) {
            // ... then narrows to what the noise needs.
            EXPECT_LT(r.upper, 1530) << ms;
            EXPECT_GT(r.lower, 1470) << ms;
        }
    }
    // Noise alone: the range settles and does not follow each refresh.
    EXPECT_LE(movesInNoise, 2);
}

TEST(AutoYRange, FlatDataAndTheFirstValueGetRoom)
{
    struct Case
    {
        double lo, hi, lower, upper;
    } cases[] = {
        {1500, 1500, 1499, 1501}, // a flat line is not drawn on the edge
        {0, 1000, -50, 1050},
        {-20, 20, -22, 22},
    };
    for (const Case &c : cases) {
        AutoYRange range;
        EXPECT_TRUE(range.Update(c.lo, c.hi, 0));
        EXPECT_EQ(range.Range(), (AutoYRange::Span{c.lower, c.upper})) << c.lo << " " << c.hi;
        EXPECT_FALSE(range.Update(c.lo, c.hi, 5000)) << "the same data keep the range";
    }
    AutoYRange range;
    range.Update(0, 100, 0);
    range.Reset();
    EXPECT_FALSE(range.HasRange());
    range.Update(1000, 1100, 10);
    EXPECT_EQ(range.Range(), (AutoYRange::Span{995, 1105})) << "after a reset the old range is forgotten";
}

TEST(VisibleValueRange, OnlyPointsInTheXRangeCountAcrossARestartedNumbering)
{
    SeriesFixture f{2};
    // Numbers 100..104 then restart at 0..4: the X range [2, 3] holds points of both runs.
    f.add(std::vector<uint32_t>{100, 101, 102, 103, 104, 0, 1, 2, 3, 4},
          std::vector<int>{-900, 900, -900, 900, -900, 5, 6, -7, 8, 9});
    double lo, hi;
    ASSERT_TRUE(VisibleValueRange(f.timeline, f.series, 2, 3, lo, hi));
    EXPECT_EQ(lo, -7);
    EXPECT_EQ(hi, 8);
    ASSERT_TRUE(VisibleValueRange(f.timeline, f.series, 1, 101, lo, hi));
    EXPECT_EQ(lo, -900);
    EXPECT_EQ(hi, 900);
    EXPECT_FALSE(VisibleValueRange(f.timeline, f.series, 10, 99, lo, hi));
}

TEST(VisibleExtentCache, GivesWhatAFreshReadGivesAsTheRunGrowsAndTheViewMoves)
{
    SeriesFixture f{0};
    VisibleExtentCache cache;
    uint32_t next = 0;
    auto grow = [&](int n, int base) {
        std::vector<uint32_t> xs;
        std::vector<int> ys;
        for (int i = 0; i < n; ++i, ++next) {
            xs.push_back(next);
            ys.push_back(base + int((next * 7919u) % 50));
        }
        f.add(xs, ys);
    };
    struct Step
    {
        int add, base;
        double xLow, xHigh;
        uint64_t seriesId;
    } steps[] = {
        {5000, 1000, 0, 1e9, 1},   // following a growing run from its start
        {300, 3000, 0, 1e9, 1},    // a press at the end widens it
        {5000, 1000, 0, 1e9, 1},
        {0, 0, 100, 4000, 1},      // zoomed into the middle: the press is out of view
        {0, 0, 0, 1e9, 1},
        {128, 500, 6000, 1e9, 1},  // a sliding window
        {128, 500, 6128, 1e9, 1},
        {0, 0, 0, 1e9, 2},         // another series (cleared and made anew)
    };
    for (const Step &s : steps) {
        grow(s.add, s.base);
        double lo, hi, freshLo, freshHi;
        ASSERT_TRUE(cache.Range(f.timeline, f.series, s.seriesId, s.xLow, s.xHigh, lo, hi));
        ASSERT_TRUE(VisibleValueRange(f.timeline, f.series, s.xLow, s.xHigh, freshLo, freshHi));
        EXPECT_EQ(lo, freshLo) << next << " " << s.xLow;
        EXPECT_EQ(hi, freshHi) << next << " " << s.xLow;
    }
    double lo, hi;
    EXPECT_FALSE(cache.Range(f.timeline, f.series, 2, 1e8, 1e9, lo, hi));
}

} // namespace
