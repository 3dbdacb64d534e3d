/*
 * Checks that a summary cache kept while a signed series grows gives exactly the points that a
 * cache built fresh on each step gives, and that it declines numbering that restarts. The fixture
 * appends every chunk to its own frame history in sets of at most 128 frames, and both caches read
 * that shared history.
 */
#include "SeriesFixture.h"
#include "views/SeriesSummaryCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

TEST(SeriesSummaryCache, GrowingSeriesGivesWhatAFreshSummaryGives)
{
    SeriesFixture f(2); // signed values
    const FrameHistory &timeline = f.timeline;
    const SeriesHistory &series = f.series;
    SeriesSummaryCache kept;
    std::mt19937 rng(11);
    uint32_t number = 500;
    // These hold the running extremes of every value added so far. A summary must keep these
    // extremes, so its lowest and highest points must equal them.
    int16_t lowest = 0, highest = 0;
    const int columns = 300;
    for (int step = 0; step < 40; ++step) {
        // Chunks of varying size; the X range keeps growing, so buckets merge.
        const int n = 100 + int(rng() % 5000);
        std::vector<uint32_t> xs(n);
        std::vector<int16_t> ys(n);
        for (int i = 0; i < n; ++i) {
            xs[i] = number++;
            ys[i] = int16_t(rng());
            lowest = std::min(lowest, ys[i]);
            highest = std::max(highest, ys[i]);
        }
        f.add(xs, ys);

        // lo stays at the first number, 500, while hi follows the newest one, so the span widens
        // on each step.
        const double lo = 500, hi = number - 1;
        std::vector<ScreenPoint> incremental, fresh;
        ASSERT_TRUE(kept.points(timeline, series, 1, lo, hi, columns, incremental));
        SeriesSummaryCache once;
        ASSERT_TRUE(once.points(timeline, series, 1, lo, hi, columns, fresh));
        ASSERT_TRUE(SamePoints(incremental, fresh)) << step;
        // One to two columns per bucket, at most four points each, in X order.
        EXPECT_LE(kept.bucketCount(), size_t(columns) + 1);
        // There are at most columns + 1 buckets and four points in each, so 300 columns allow at
        // most 1204 points.
        EXPECT_LE(incremental.size(), 4 * (size_t(columns) + 1));
        EXPECT_TRUE(std::is_sorted(incremental.begin(), incremental.end(),
                                   [](const ScreenPoint &a, const ScreenPoint &b) { return a.x < b.x; }));
        const auto [mn, mx] = std::minmax_element(incremental.begin(), incremental.end(),
                                                  [](const ScreenPoint &a, const ScreenPoint &b) { return a.y < b.y; });
        EXPECT_EQ(mn->y, lowest);
        EXPECT_EQ(mx->y, highest);
    }
}

TEST(SeriesSummaryCache, LeavesRestartedNumberingToTheDirectPath)
{
    SeriesFixture f;
    f.add<uint16_t>({10, 11, 0, 1}, {1, 2, 3, 4});
    SeriesSummaryCache cache;
    std::vector<ScreenPoint> out;
    // The numbers fall from 11 back to 0, so the cache returns false and writes nothing.
    EXPECT_FALSE(cache.points(f.timeline, f.series, 1, 0, 11, 100, out));
    EXPECT_TRUE(out.empty());
}
