/*
 * Tests that DecimateSeries turns a stored series into screen points in ascending X order, whether
 * the history holds one run or several runs whose numbering restarts and overlaps. Short ranges
 * come through point for point. Long ones shrink to a few points per pixel column plus one
 * neighbour beyond each edge, keeping each column's extremes. SeriesXRange gives the span over all
 * runs, and DecimateSeries is then called with it.
 */
#include "SeriesFixture.h"
#include "views/DecimateSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using Fixture = SeriesFixture;

bool SortedByX(const std::vector<ScreenPoint> &points)
{
    return std::is_sorted(points.begin(), points.end(),
                          [](const ScreenPoint &a, const ScreenPoint &b) { return a.x < b.x; });
}

} // namespace

TEST(DecimateSeries, FewPointsAreHandedOverAsTheyAreInXOrder)
{
    Fixture f;
    // A replay whose numbering restarts: 100..104, then 0..4.
    f.add<uint16_t>({100, 101, 102, 103, 104}, {1, 2, 3, 4, 5});
    // Numbers going back from 104 to 0 start a second run on the timeline.
    f.add<uint16_t>({0, 1, 2, 3, 4}, {6, 7, 8, 9, 10});
    EXPECT_EQ(f.timeline.runCount(), 2);
    double lo, hi;
    ASSERT_TRUE(SeriesXRange(f.timeline, f.series, lo, hi));
    // The span covers both runs: the lowest X comes from the second run and the highest from the
    // first.
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 104);
    std::vector<ScreenPoint> points;
    DecimateSeries(f.timeline, f.series, lo, hi, 500, points);
    // Ten points against 500 columns, so none are dropped. The first point (0, 6) comes from the
    // second run and the last (104, 5) from the first, so the runs are merged by X.
    ASSERT_EQ(points.size(), 10u);
    EXPECT_TRUE(SortedByX(points));
    EXPECT_EQ(points.front().x, 0);
    EXPECT_EQ(points.front().y, 6);
    EXPECT_EQ(points.back().x, 104);
    EXPECT_EQ(points.back().y, 5);
}

TEST(DecimateSeries, ManyPointsShrinkToTheColumnsWithoutLosingPeaks)
{
    Fixture f;
    const int n = 1'000'000;
    std::vector<uint32_t> xs(n);
    std::vector<uint16_t> ys(n, 2000);
    for (int i = 0; i < n; ++i)
        xs[i] = uint32_t(i);
    ys[123457] = 65535; // one-sample spikes
    ys[876543] = 0;
    f.add(xs, ys);
    std::vector<ScreenPoint> points;
    const int columns = 800;
    DecimateSeries(f.timeline, f.series, 0, n - 1, columns, points);
    // At most four points per column, plus one neighbour beyond each edge of the range.
    EXPECT_LE(points.size(), size_t(4 * columns + 2));
    EXPECT_TRUE(SortedByX(points));
    auto [mn, mx] = std::minmax_element(points.begin(), points.end(),
                                        [](const ScreenPoint &a, const ScreenPoint &b) { return a.y < b.y; });
    EXPECT_EQ(mx->y, 65535);
    EXPECT_EQ(mn->y, 0);
    // The spike is drawn in its own column.
    EXPECT_NEAR(mx->x, 123457, double(n) / columns);

    // A zoomed range keeps one neighbour beyond each edge.
    points.clear();
    DecimateSeries(f.timeline, f.series, 1000, 1100, columns, points);
    // X 1000..1100 inclusive is 101 points, fewer than the columns, so they all stay, plus 999 and
    // 1101: 103.
    ASSERT_EQ(points.size(), 103u);
    EXPECT_EQ(points.front().x, 999);
    EXPECT_EQ(points.back().x, 1101);
}

TEST(DecimateSeries, InterleavedRunsStillComeOutInXOrder)
{
    Fixture f;
    std::mt19937 rng(3);
    // Ten overlapping runs, each restarting below the end of the one before and
    // long enough to be compressed.
    for (int run = 0; run < 10; ++run) {
        // Run r starts near (10 - r) * 9000 and lasts 20000. Run 1 starts about 81000 and ends
        // past 101000, so it overlaps run 0, which starts about 90000.
        const uint32_t start = uint32_t(10 - run) * 9000 + rng() % 1000;
        std::vector<uint32_t> xs(20000);
        std::vector<uint16_t> ys(20000);
        for (int i = 0; i < 20000; ++i) {
            xs[i] = start + uint32_t(i);
            ys[i] = uint16_t(rng());
        }
        f.add(xs, ys);
    }
    EXPECT_EQ(f.timeline.runCount(), 10);
    double lo, hi;
    ASSERT_TRUE(SeriesXRange(f.timeline, f.series, lo, hi));
    std::vector<ScreenPoint> points;
    DecimateSeries(f.timeline, f.series, lo, hi, 300, points);
    EXPECT_TRUE(SortedByX(points));
    EXPECT_GT(points.size(), 300u);
    // The bound allows each of the ten runs its own full set of column points and edges.
    EXPECT_LE(points.size(), size_t(10 * (4 * 300 + 2)));
}
