#include "acquisition/RunFrameRate.h"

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
    rate.Add(At(0), At(49), 500);
    EXPECT_EQ(rate.FramesPerSecond(), 0) << "half a second is not measured yet";
    rate.Add(At(49), At(150), 500);
    EXPECT_DOUBLE_EQ(rate.FramesPerSecond(), 150);
    // Intervals in which the port was lost, came back or time did not pass are left out.
    rate.Add(At(150), At(150, 777), 1000);
    rate.Add(At(150, 777), At(150, 777), 1000);
    rate.Add(At(150, 777), At(170, 0, 1), 1000);
    rate.Add(At(170, 0, 1), At(175, 0, 1), 0);
    rate.Add(At(175, 0, 1), At(170, 0, 1), 1000); // counters that went back
    EXPECT_DOUBLE_EQ(rate.FramesPerSecond(), 150);
    rate.Add(At(175, 0, 1), At(325, 0, 1), 1000);
    EXPECT_DOUBLE_EQ(rate.FramesPerSecond(), 150);
    rate.Add(At(325, 0, 1), At(625, 0, 1), 1000);
    EXPECT_DOUBLE_EQ(rate.FramesPerSecond(), 200); // 600 frames in 3 s
    rate.Reset();
    EXPECT_EQ(rate.FramesPerSecond(), 0);
}

} // namespace
