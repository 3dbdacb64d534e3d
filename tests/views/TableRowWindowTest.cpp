/*
 * Checks a window of at most 1000 rows over a long row history, and a set of selected row ranges.
 * Follow sets the history's total and puts the window over the newest rows. Reach asks for a page
 * and moves the window only when the page comes within a quarter window of an end. DropOldest
 * takes rows off the history's start and renumbers the rest, and RowRangeSet is replaced one shown
 * span at a time.
 */
#include "views/RowRangeSet.h"
#include "views/TableRowWindow.h"

#include <gtest/gtest.h>

namespace {

// The window expected after a step: its first history row and how many rows it holds.
struct Placed
{
    uint64_t first;
    int count;
};

} // namespace

// With first at 9,999,000, window row 999 is history row 9,999,999, and windowRow gives -1 for
// history rows outside first to first + count - 1.
TEST(TableRowWindow, FollowingHoldsTheNewestRowsOrAllOfAShortHistory)
{
    TableRowWindow window(1000);
    window.Follow(0);
    EXPECT_EQ(window.count(), 0);
    window.Follow(600);
    EXPECT_EQ(window.first(), 0u);
    EXPECT_EQ(window.count(), 600);
    window.Follow(10'000'000);
    EXPECT_EQ(window.first(), 10'000'000u - 1000);
    EXPECT_EQ(window.count(), 1000);
    EXPECT_EQ(window.historyRow(999), 9'999'999u);
    EXPECT_EQ(window.windowRow(9'999'000), 0);
    EXPECT_EQ(window.windowRow(9'998'999), -1);
    EXPECT_EQ(window.windowRow(10'000'000), -1);
}

// A window of 1000 rows over 10 million, the asked rows a page of 40.
TEST(TableRowWindow, ReachingRowsMovesOnlyWhenTheyComeNearTheWindowsEnds)
{
    struct Case
    {
        const char *what;
        uint64_t start; // the window's first row before
        uint64_t top;
        bool moves;
        Placed after;
    };
    const uint64_t total = 10'000'000;
    // With the window at 5,000,000, a page top 250 rows in stays but 249 moves. At the far end,
    // the page from 5,000,710 ends at 5,000,749, which is 250 short of the window's last row
    // 5,000,999. A move puts the page's middle, top + 20, at window row 500, clamped to 0 and
    // total - 1000. A window already against that end stays.
    const Case cases[] = {
        {"well inside", 5'000'000, 5'000'400, false, {5'000'000, 1000}},
        {"a quarter from the start", 5'000'000, 5'000'250, false, {5'000'000, 1000}},
        {"nearer the start: centred", 5'000'000, 5'000'249, true, {5'000'249 + 20 - 500, 1000}},
        {"last page a quarter from the end", 5'000'000, 5'000'710, false, {5'000'000, 1000}},
        {"nearer the end: centred", 5'000'000, 5'000'711, true, {5'000'711 + 20 - 500, 1000}},
        {"far away", 5'000'000, 123'456, true, {123'456 + 20 - 500, 1000}},
        {"the first rows: the window starts at 0", 5'000'000, 0, true, {0, 1000}},
        {"near the start, window there already", 0, 3, false, {0, 1000}},
        {"the last rows: the window ends at the newest", 5'000'000, total - 40, true, {total - 1000, 1000}},
        {"past the end: the window ends at the newest", 0, total + 5, true, {total - 1000, 1000}},
        {"at the end, window there already", total - 1000, total - 30, false, {total - 1000, 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TableRowWindow window(1000);
        window.Follow(total);
        // Centring a page on c.start + 500 puts the first row at c.start; the clamping gives the
        // starts 0 and total - 1000.
        window.Reach(c.start + 500 - 20, 40); // a page centred on c.start + 500
        ASSERT_EQ(window.first(), c.start);
        EXPECT_EQ(window.Reach(c.top, 40), c.moves);
        EXPECT_EQ(window.first(), c.after.first);
        EXPECT_EQ(window.count(), c.after.count);
        EXPECT_EQ(window.total(), total);
    }
}

// A 700-row history fits whole, so no page, not even one past the end, moves the window.
TEST(TableRowWindow, AHistoryShorterThanTheWindowIsHeldWhole)
{
    TableRowWindow window(1000);
    window.Follow(700);
    for (uint64_t top : {0u, 300u, 690u, 5000u}) {
        EXPECT_FALSE(window.Reach(top, 40)) << top;
        EXPECT_EQ(window.first(), 0u);
        EXPECT_EQ(window.count(), 700);
    }
}

TEST(TableRowWindow, DroppingTheOldestRowsKeepsTheRestInPlace)
{
    struct Case
    {
        const char *what;
        uint64_t first; // window of 1000 over 100,000 rows
        uint64_t dropped;
        int gone;
        Placed after;
    };
    // Rows dropped before the window shift it: 50,000 - 4096 = 45,904, with all rows kept.
    // Dropping 50,300 removes the window's first 300 rows and leaves 700 starting at 0.
    const Case cases[] = {
        {"all before the window", 50'000, 4096, 0, {45'904, 1000}},
        {"exactly up to the window", 50'000, 50'000, 0, {0, 1000}},
        {"into the window", 50'000, 50'300, 300, {0, 700}},
        {"the whole window", 50'000, 60'000, 1000, {0, 0}},
        {"everything", 99'000, 100'000, 1000, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TableRowWindow window(1000);
        window.Follow(100'000);
        window.Reach(c.first + 480, 40);
        ASSERT_EQ(window.first(), c.first);
        EXPECT_EQ(window.DropOldest(c.dropped), c.gone);
        EXPECT_EQ(window.first(), c.after.first);
        EXPECT_EQ(window.count(), c.after.count);
        EXPECT_EQ(window.total(), 100'000 - c.dropped);
        // The window fills up again where the rows are asked for.
        if (window.total() >= 1000) {
            // After "into the window" the total is 49,700, so a Reach at row 0 grows the 700 rows
            // back to 1000.
            window.Reach(window.first(), 40);
            EXPECT_EQ(window.count(), 1000);
        }
    }
}

TEST(RowRangeSet, ReplacingTheShownRowsKeepsTheOthersAndJoinsNeighbours)
{
    using R = RowRangeSet::Range;
    RowRangeSet rows;
    rows.Replace(100, 200, {{110, 120}, {150, 151}});
    rows.Replace(1000, 2000, {{1990, 2000}});
    EXPECT_EQ(rows.ranges(), (std::vector<R>{{110, 120}, {150, 151}, {1990, 2000}}));
    // The list, showing 1500 .. 2500, has the range grown past its old end and
    // one more row selected; what it does not show stays.
    rows.Replace(1500, 2500, {{1990, 2003}, {2400, 2401}});
    EXPECT_EQ(rows.ranges(), (std::vector<R>{{110, 120}, {150, 151}, {1990, 2003}, {2400, 2401}}));
    // Ranges given beyond the part replaced are cut to it; touching ranges join.
    rows.Replace(120, 150, {{0, 135}});
    EXPECT_EQ(rows.ranges(), (std::vector<R>{{110, 135}, {150, 151}, {1990, 2003}, {2400, 2401}}));
    // Nothing selected in the part shown: it is cleared there, split around.
    rows.Replace(115, 130, {});
    EXPECT_EQ(rows.ranges(), (std::vector<R>{{110, 115}, {130, 135}, {150, 151}, {1990, 2003}, {2400, 2401}}));

    // Within clips to the span asked: {110, 115} becomes {112, 115} and {1990, 2003} ends at 2000.
    // 135 to 150 lies wholly in a gap.
    EXPECT_EQ(rows.Within(112, 2000), (std::vector<R>{{112, 115}, {130, 135}, {150, 151}, {1990, 2000}}));
    EXPECT_EQ(rows.Within(135, 150), std::vector<R>{});
    EXPECT_TRUE(rows.Contains(2400));
    // Ranges are half-open, so {2400, 2401} holds row 2400 only.
    EXPECT_FALSE(rows.Contains(2401));
    EXPECT_FALSE(rows.Contains(115));

    // Each bound drops by 132: {130, 135} is cut at 0 to {0, 3}, and ranges wholly below 132
    // vanish.
    rows.DropOldest(132);
    EXPECT_EQ(rows.ranges(), (std::vector<R>{{0, 3}, {18, 19}, {1858, 1871}, {2268, 2269}}));
    rows.DropOldest(5000);
    EXPECT_TRUE(rows.empty());
}
