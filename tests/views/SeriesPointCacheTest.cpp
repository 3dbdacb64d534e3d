#include "SeriesFixture.h"
#include "views/SeriesPointCache.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<ScreenPoint> Direct(const FrameHistory &timeline, const SeriesHistory &series, double lo, double hi)
{
    std::vector<ScreenPoint> out;
    DecimateSeries(timeline, series, lo, hi, 1 << 20, out); // far more columns than points: every point
    return out;
}

} // namespace

// Growing in sets, losing points at the front now and then (the scrolling
// display's limit, the memory budget): the kept points are always exactly
// what reading the store gives.
TEST(SeriesPointCache, KeptPointsFollowGrowthAndDropsExactly)
{
    SeriesFixture f(2);
    SeriesPointCache kept;
    std::mt19937 rng(5);
    uint32_t number = 100;
    for (int step = 0; step < 30; ++step) {
        const int n = 1 + int(rng() % 300);
        std::vector<uint32_t> xs(n);
        std::vector<int16_t> ys(n);
        for (int i = 0; i < n; ++i) {
            xs[i] = number++;
            ys[i] = int16_t(rng());
        }
        f.add(xs, ys);
        if (step % 4 == 3)
            f.series.removeFirst(std::min<uint64_t>(f.series.count() - 1, 1 + rng() % 400));
        const double lo = f.timeline.x(f.series.stretches().front().timelineFirst), hi = number - 1;
        std::vector<ScreenPoint> out;
        ASSERT_TRUE(kept.points(f.timeline, f.series, 7, lo, hi, 100000, out)) << step;
        ASSERT_TRUE(SamePoints(out, Direct(f.timeline, f.series, lo, hi))) << step;
    }
}

// What the cache must not answer: each case leaves nothing in the output and
// lets the memory go, and the direct path takes over.
TEST(SeriesPointCache, LeavesWhatItCannotServeToTheDirectPath)
{
    struct Case
    {
        const char *name;
        std::vector<uint32_t> xs;
        double lo, hi;
        uint64_t limit;
    };
    const Case cases[] = {
        {"numbering restarts", {10, 11, 12, 0, 1}, 0, 12, 100},
        {"partly in view", {10, 11, 12, 13}, 11, 13, 100},
        {"longer than the limit", {10, 11, 12, 13}, 10, 13, 3},
    };
    for (const Case &c : cases) {
        SeriesFixture f;
        SeriesPointCache cache;
        std::vector<ScreenPoint> out;
        f.add<uint16_t>({10, 11}, {1, 2});
        ASSERT_TRUE(cache.points(f.timeline, f.series, 1, 10, 11, 100, out)) << c.name;
        EXPECT_GT(cache.bytes(), 0u);
        SeriesFixture g;
        std::vector<uint16_t> ys(c.xs.size(), 5);
        g.add(c.xs, ys);
        out.clear();
        EXPECT_FALSE(cache.points(g.timeline, g.series, 1, c.lo, c.hi, c.limit, out)) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        EXPECT_EQ(cache.bytes(), 0u) << c.name;
    }
}

// Another series in the same place (the charts were cleared) is read afresh.
TEST(SeriesPointCache, AnotherSeriesIsReadAfresh)
{
    SeriesFixture a, b;
    a.add<uint16_t>({1, 2, 3}, {10, 20, 30});
    b.add<uint16_t>({1, 2, 3, 4}, {7, 8, 9, 10});
    SeriesPointCache cache;
    std::vector<ScreenPoint> out;
    ASSERT_TRUE(cache.points(a.timeline, a.series, 1, 1, 3, 100, out));
    out.clear();
    ASSERT_TRUE(cache.points(b.timeline, b.series, 2, 1, 4, 100, out));
    EXPECT_TRUE(SamePoints(out, Direct(b.timeline, b.series, 1, 4)));
}
