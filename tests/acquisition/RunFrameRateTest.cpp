#include "acquisition/RunFrameRate.h"
#include "acquisition/RunJournalFormat.h"

#include <gtest/gtest.h>

namespace {

LinkHealth::Snapshot At(uint64_t frames, int64_t lostAtMs = 0, uint32_t returns = 0)
{
    LinkHealth::Snapshot s;
    s.goodFrames = frames;
    s.lostAtMs = lostAtMs;
    s.returns = returns;
    return s;
}

TEST(RunFrameRate, TheRunsFramesOverTheTimeTheyFlowed)
{
    EXPECT_EQ(FramesPerSecond(0, 5000), 0);
    EXPECT_EQ(FramesPerSecond(90, 999), 0); // not a whole second yet
    EXPECT_DOUBLE_EQ(FramesPerSecond(100, 1000), 100);
    EXPECT_DOUBLE_EQ(FramesPerSecond(123456, 617280), 200);

    RunFrameRate rate;
    EXPECT_EQ(rate.FramesPerSecond(), 0);
    rate.Add(At(0), At(49), 500); // connecting, then the first frames: not all through
    rate.Add(At(49), At(124), 500);
    EXPECT_EQ(rate.FramesPerSecond(), 0) << "half a second is not measured yet";
    rate.Add(At(124), At(274), 1000);
    EXPECT_DOUBLE_EQ(rate.FramesPerSecond(), 150); // 225 frames in 1.5 s
    // Intervals in which the port was lost, came back or time did not pass are left out.
    rate.Add(At(150), At(150, 777), 1000);
    rate.Add(At(150, 777), At(150, 777), 1000);
    rate.Add(At(150, 777), At(170, 0, 1), 1000);
    rate.Add(At(170, 0, 1), At(175, 0, 1), 0);
    rate.Add(At(175, 0, 1), At(170, 0, 1), 1000); // counters that went back
    EXPECT_DOUBLE_EQ(rate.FramesPerSecond(), 150);
    rate.Add(At(175, 0, 1), At(325, 0, 1), 1000);
    EXPECT_DOUBLE_EQ(rate.FramesPerSecond(), 150);
    rate.Add(At(325, 0, 1), At(650, 0, 1), 1000);
    EXPECT_DOUBLE_EQ(rate.FramesPerSecond(), 200); // 700 frames in 3.5 s
    rate.Reset();
    EXPECT_EQ(rate.FramesPerSecond(), 0);
}

} // namespace

namespace {

TEST(JournalFrameRate, TheSpansInWhichFramesFlowedLeavingOutTheStartAndTheEnd)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<uint64_t, int64_t>> index; // frames so far, ms since the start
        double rate;
    };
    const Case cases[] = {
        {"nothing yet", {}, 0},
        {"under a second", {{80, 400}, {150, 900}}, 0},
        // Connecting for 0.6 s, 200 frames/s, then 3 s of silence before the stop.
        {"a start and a stop around it",
         {{80, 1000}, {280, 2000}, {480, 3000}, {680, 4000}, {700, 5000}, {700, 6000}, {700, 7000}, {700, 7400}},
         200},
        // The port lost for two seconds in the middle: those spans do not count.
        {"a lost port",
         {{100, 1000}, {300, 2000}, {500, 3000}, {510, 4000}, {510, 5000}, {600, 6000}, {800, 7000}, {1000, 8000},
          {1100, 8500}},
         200},
        // Too short to leave out the first and last spans: all spans with frames.
        {"short", {{50, 1000}, {250, 2000}}, 125},
        // Entries out of order or repeated add nothing.
        {"repeated", {{100, 1000}, {100, 1000}, {300, 2000}, {250, 1500}, {500, 3000}, {700, 4000}}, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        JournalFrameRate rate;
        for (const auto &[frames, ms] : c.index)
            rate.Add(RunJournalIndex{frames * 100, frames, ms});
        EXPECT_DOUBLE_EQ(rate.FramesPerSecond(), c.rate);
    }
}

} // namespace
