#include "views/FollowXRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(FollowXRange, TheCompressedDisplayAppendsUntilTheWidthStepsUp)
{
    const int columns = 800;
    double lastWidth = 0;
    int steps = 0;
    // The data grows from 10 to 100,000 sample numbers, 25 at a time.
    for (double span = 10; span < 100000; span += 25) {
        const FollowedXRange r = FollowXRange(1000, 1000 + span, columns, false);
        EXPECT_EQ(r.lower, 1000);
        const double shown = r.upper - r.lower;
        ASSERT_GE(shown, span);
        // The newest point lies in the last 9 % of the chart.
        ASSERT_GE(span / shown, 0.9) << span;
        const double width = shown / columns;
        if (width != lastWidth)
            ++steps;
        lastWidth = width;
    }
    // About 9 % per step over four decades: 8 steps per doubling.
    EXPECT_LE(steps, int(std::ceil(8 * std::log2(100000.0 / 10))) + 1);
}

TEST(FollowXRange, TheScrollingDisplayMovesByWholeColumns)
{
    const int columns = 900;
    const FollowedXRange first = FollowXRange(408, 1407, columns, true);
    const double width = (first.upper - first.lower) / columns;
    for (double moved : {1.0, 20.0, 128.0, 5000.0}) {
        const FollowedXRange r = FollowXRange(408 + moved, 1407 + moved, columns, true);
        EXPECT_LE(r.lower, 408 + moved);
        EXPECT_GE(r.upper, 1407 + moved);
        EXPECT_DOUBLE_EQ((r.upper - r.lower) / columns, width);
        const double shift = (r.lower - first.lower) / width;
        EXPECT_NEAR(shift, std::round(shift), 1e-6) << moved;
    }
}

namespace {

struct Step
{
    double time, width;
    double filled; // share of the chart the data filled when it stepped
};

// A history growing at `perSecond` sample numbers a second, shown from
// `from` to `to` at 30 refreshes a second through one follower whose full
// redraws cost `redrawCpu`; returns when the width stepped and to what.
std::vector<Step> Follow(double perSecond, double from, double to, double redrawCpu, int columns)
{
    XRangeFollower follower;
    std::vector<Step> steps;
    double width = 0;
    for (double t = 0;; t += 1.0 / 30) {
        const double high = from + perSecond * t;
        if (high > to)
            break;
        const FollowedXRange r = follower.Next(0, high, columns, false, t);
        EXPECT_EQ(r.lower, 0);
        EXPECT_GE(r.upper, high) << t;
        // The chart stays at least about half filled.
        EXPECT_GE(high / r.upper, 0.45) << t;
        const double w = (r.upper - r.lower) / columns;
        if (w != width) {
            steps.push_back({t, w, high / r.upper});
            follower.SetFullRedrawCpu(redrawCpu);
        }
        width = w;
    }
    return steps;
}

} // namespace

TEST(XRangeFollower, StepsAheadOnlyAsFarAsTheRedrawsCostAsks)
{
    const int columns = 1800;
    struct Case
    {
        double redrawCpu; // seconds
        double perSecond, from, to;
    };
    for (const Case c : {Case{0.002, 830, 500, 40000}, Case{0.014, 830, 500, 40000}, Case{0.014, 830, 20000, 60000},
                         Case{0.040, 5000, 100, 400000}}) {
        SCOPED_TRACE(c.redrawCpu);
        const std::vector<Step> steps = Follow(c.perSecond, c.from, c.to, c.redrawCpu, columns);
        ASSERT_GE(steps.size(), 2u);
        const double minimumGap = c.redrawCpu / XRangeFollower::kStepShare;
        for (size_t i = 1; i < steps.size(); ++i) {
            // Widths come from the same ladder, and only grow while the data does.
            EXPECT_GT(steps[i].width, steps[i - 1].width);
            const double rungs = std::log2(steps[i].width) * 8;
            EXPECT_NEAR(rungs, std::round(rungs), 1e-6);
            // After the first step (no growth seen yet), steps are as far apart
            // as their redraws ask (less a refresh: a step shows at the first
            // refresh after the data passed the edge), unless the previous step
            // went as far as leaving the chart half empty.
            if (i >= 2 && steps[i - 1].filled > 0.55)
                EXPECT_GE(steps[i].time - steps[i - 1].time, minimumGap - 1.0 / 30 - 1e-9)
                    << "step " << i << " at " << steps[i].time << " s";
        }
    }
}

TEST(XRangeFollower, OnceOneRungLastsLongerThanARedrawAsksItIsThePlainLadder)
{
    const int columns = 800;
    XRangeFollower follower;
    // 830 frames a second and redraws of 4 ms: one rung (9 %) lasts longer
    // than the 0.27 s a redraw asks for once the history holds 2,500 frames.
    follower.SetFullRedrawCpu(0.004);
    int differed = 0;
    for (double t = 0, high = 500; high < 60000; t += 1.0 / 30, high += 830.0 / 30) {
        const FollowedXRange r = follower.Next(0, high, columns, false, t);
        const FollowedXRange plain = FollowXRange(0, high, columns, false);
        if (high > 5000)
            ASSERT_EQ(r.upper, plain.upper) << high;
        differed += r.upper != plain.upper;
    }
    EXPECT_GT(differed, 0) << "early on, steps go further than one rung";
    // The data changed under the range (cleared, another start, another width,
    // the scrolling display): chosen afresh, from the plain ladder.
    follower.SetFullRedrawCpu(0.05);
    struct Case
    {
        double low, high;
        int columns;
        bool scrolling;
    };
    double t = 700;
    for (const Case c : {Case{0, 150, columns, false}, Case{40, 30000, columns, false}, Case{40, 30000, 1200, false},
                         Case{40, 31000, 1200, true}, Case{40, 31000, 1200, false}}) {
        t += 1.0 / 30;
        const FollowedXRange r = follower.Next(c.low, c.high, c.columns, c.scrolling, t);
        const FollowedXRange plain = FollowXRange(c.low, c.high, c.columns, c.scrolling);
        EXPECT_EQ(r.lower, plain.lower) << c.high;
        EXPECT_EQ(r.upper, plain.upper) << c.high;
    }
}

TEST(XRangeFollower, AChartAheadOfItsDataFillsUpOnceTheDataStopsGrowing)
{
    // A replay or a live run that stops: fast growth, then none.
    const int columns = 1800;
    const double redrawCpu = 0.014;
    XRangeFollower follower;
    follower.SetFullRedrawCpu(redrawCpu);
    double t = 0, high = 500;
    FollowedXRange r{0, 0};
    // Until after 20,000 frames a step leaves the chart well ahead.
    for (;; t += 1.0 / 30, high += 5000.0 / 30) {
        r = follower.Next(0, high, columns, false, t);
        if (high > 20000 && r.upper > FollowXRange(0, high, columns, false).upper * 1.1)
            break;
        ASSERT_LT(high, 100000);
    }
    const FollowedXRange plain = FollowXRange(0, high, columns, false);
    ASSERT_TRUE(follower.Ahead());
    // Asked again as often as the view does: settles within a few redraw times.
    int changes = 0;
    const double until = t + 4 * follower.SettleSeconds();
    for (t += follower.SettleSeconds(); t < until && follower.Ahead(); t += follower.SettleSeconds()) {
        const FollowedXRange next = follower.Next(0, high, columns, false, t);
        changes += next.upper != r.upper;
        r = next;
    }
    EXPECT_FALSE(follower.Ahead());
    EXPECT_EQ(r.upper, plain.upper);
    EXPECT_LE(changes, 2);
}

// A step far ahead of the data is held at every refresh while the data stays
// inside it, until a full redraw is affordable again (the settle time after
// the step): then, at the first refresh past that time, the range comes back
// nearer the data. A range dropped sooner redraws more often than the share
// allows; one held longer leaves the chart emptier than it needs to be.
TEST(XRangeFollower, ARangeFarAheadHoldsUntilARedrawIsAffordableThenComesNearer)
{
    const int columns = 1800;
    const double dt = 1.0 / 30;
    XRangeFollower follower;
    follower.SetFullRedrawCpu(0.014);
    double t = 0, high = 500;
    FollowedXRange held{0, 0};
    // Fast growth until a step goes well ahead of the plain ladder.
    for (;; t += dt, high += 5000 * dt) {
        const FollowedXRange r = follower.Next(0, high, columns, false, t);
        const bool stepped = r.upper != held.upper;
        held = r;
        if (stepped && follower.Ahead() && r.upper > FollowXRange(0, high, columns, false).upper * 1.1)
            break;
        ASSERT_LT(high, 200000);
    }
    const double stepTime = t;
    // Then slow growth, well inside the range.
    int refreshes = 0;
    FollowedXRange r = held;
    while (r.upper == held.upper && r.lower == held.lower) {
        ASSERT_LT(++refreshes, 10000) << "held for good";
        t += dt;
        high += 10 * dt;
        ASSERT_LT(high, held.upper);
        r = follower.Next(0, high, columns, false, t);
    }
    EXPECT_GE(t - stepTime, follower.SettleSeconds() - 1e-9) << "dropped after " << refreshes << " refreshes";
    EXPECT_LT(t - dt - stepTime, follower.SettleSeconds()) << "held for " << refreshes << " refreshes";
    EXPECT_LT(r.upper, held.upper);
    EXPECT_GE(r.upper, high);
    EXPECT_EQ(r.upper, FollowXRange(0, high, columns, false).upper);
}
