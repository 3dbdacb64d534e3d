#include "views/SpanRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu;

// Rows [top, bottom] of a column holding the colour, or {-1, -2} when none;
// also checks that the coloured rows are one run.
std::pair<int, int> ColumnRun(const SpanRaster &r, int column, uint32_t colour)
{
    int top = -1, bottom = -2;
    for (int row = 0; row < r.rows(); ++row) {
        if (r.at(column, row) != colour)
            continue;
        if (top < 0)
            top = row;
        EXPECT_TRUE(bottom < 0 || bottom == row - 1) << "a gap in column " << column;
        bottom = row;
    }
    return {top, bottom};
}

} // namespace

TEST(SpanRaster, EachColumnGetsOneRunThatJoinsItsNeighbours)
{
    struct Case
    {
        const char *what;
        std::vector<ScreenPoint> points;
        // Expected run per column 0..4 ({-1, -2}: nothing).
        std::pair<int, int> runs[5];
    } cases[] = {
        {"flat line over all columns", {{0.2, 3}, {4.9, 3}}, {{3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}}},
        // The summary of a busy column: first, low, high, last; the neighbours join at the edges.
        {"one busy column between two quiet ones",
         {{0.5, 5}, {1.1, 5}, {1.5, 9}, {1.5, 1}, {1.9, 5}, {2.5, 5}},
         {{5, 5}, {1, 9}, {5, 5}, {-1, -2}, {-1, -2}}},
        // A steep jump from column 0 to column 1: the rows between are shared out, no gap.
        {"steep step", {{0.5, 0}, {1.5, 10}}, {{0, 5}, {5, 10}, {-1, -2}, {-1, -2}, {-1, -2}}},
        // Sparse points (zoomed in): the segment crosses empty columns.
        {"far apart points", {{0.5, 2}, {4.5, 10}}, {{2, 3}, {3, 5}, {5, 7}, {7, 9}, {9, 10}}},
        {"a single point", {{2.0, 4}}, {{-1, -2}, {-1, -2}, {4, 4}, {-1, -2}, {-1, -2}}},
        // Rows are clipped to the picture; a value far off the axis does not wrap round.
        {"off the picture", {{0.5, -1e300}, {0.6, 1e300}, {3.5, 1e300}}, {{0, 11}, {-1, -2}, {-1, -2}, {-1, -2}, {-1, -2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SpanRaster r;
        r.Reset(0, 5, 12);
        r.DrawLine(c.points.data(), c.points.size(), kRed);
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(ColumnRun(r, col, kRed), c.runs[col]) << "column " << col;
    }
}

TEST(SpanRaster, DrawsOnlyItsColumnsAndLaterLinesCoverEarlierOnes)
{
    // Columns 3..5 of a wider picture: a line from far left to far right is
    // drawn only there, and copied into those columns only.
    SpanRaster r;
    r.Reset(3, 6, 4);
    const ScreenPoint red[] = {{-100, 1}, {100, 1}};
    const ScreenPoint blue[] = {{4.2, 0}, {4.8, 3}};
    r.DrawLine(red, 2, kRed);
    r.DrawLine(blue, 2, kBlue);
    std::vector<uint32_t> image(10 * 4, 7u);
    r.CopyInto(image.data(), 10);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 10; ++col) {
            uint32_t want = 7u;
            if (col == 4)
                want = kBlue;
            else if (col >= 3 && col <= 5)
                want = row == 1 ? kRed : 0u;
            EXPECT_EQ(image[size_t(row * 10 + col)], want) << col << "," << row;
        }
}

TEST(SpanRaster, LinesDrawnBelowTopDownGiveTheSamePictureAsDrawnBottomUp)
{
    // Noisy lines that cover whole columns, quiet ones that cover a few rows,
    // lines that leave and re-enter the picture, sparse lines across many
    // columns: each case drawn both ways must give the same pixels.
    struct Case
    {
        const char *name;
        double noise, centreStep, pointsPerColumn;
    };
    const Case cases[] = {
        {"noisy, full columns", 80, 0, 4},
        {"quiet, apart", 1.5, 7, 4},
        {"off the edges", 40, 25, 3},
        {"sparse", 10, 5, 0.05},
    };
    const int columns = 60, rows = 50, lines = 12;
    const uint32_t colours[lines] = {0xff000001u, 0xff000002u, 0xff000003u, 0xff000004u, 0xff000005u, 0xff000006u,
                                     0xff000007u, 0xff000008u, 0xff000009u, 0xff00000au, 0xff00000bu, 0xff00000cu};
    for (const Case &c : cases) {
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24) - 0.5; // -0.5 .. 0.5
        };
        std::vector<std::vector<ScreenPoint>> drawn(lines);
        for (int l = 0; l < lines; ++l) {
            const double centre = 25 + c.centreStep * (l - lines / 2);
            const int count = std::max(2, int(columns * c.pointsPerColumn));
            for (int p = 0; p < count; ++p)
                drawn[l].push_back({-3 + (columns + 6) * double(p) / (count - 1), centre + c.noise * next()});
        }
        SpanRaster up, below, skipping;
        up.Reset(0, columns, rows);
        below.Reset(0, columns, rows);
        skipping.Reset(0, columns, rows);
        for (int l = 0; l < lines; ++l)
            up.DrawLine(drawn[l].data(), drawn[l].size(), colours[l]);
        for (int l = lines; l-- > 0;)
            below.DrawLineBelow(drawn[l].data(), drawn[l].size(), colours[l]);
        // A chart stops drawing lines beneath once every column is covered.
        int skipped = 0;
        for (int l = lines; l-- > 0;) {
            if (skipping.AllCovered()) {
                skipped = l + 1;
                break;
            }
            skipping.DrawLineBelow(drawn[l].data(), drawn[l].size(), colours[l]);
        }
        int differing = 0, differingSkipped = 0, drawnPixels = 0;
        for (int col = 0; col < columns; ++col)
            for (int row = 0; row < rows; ++row) {
                differing += up.at(col, row) != below.at(col, row);
                differingSkipped += up.at(col, row) != skipping.at(col, row);
                drawnPixels += up.at(col, row) != 0;
            }
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_EQ(differingSkipped, 0) << c.name;
        if (c.noise >= 80)
            EXPECT_GT(skipped, 0) << c.name << ": noisy lines cover every column long before the last";
        EXPECT_GT(drawnPixels, columns) << c.name;
    }
}
