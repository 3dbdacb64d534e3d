// The pace of live redraws: only on change, one per frame interval however
// many changes come, none off screen, and slower only by CPU drawn.

#include "support/TestSupport.h"
#include "views/RefreshPacer.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void BurnCpu(double seconds)
{
    const double until = ThreadCpuSeconds() + seconds;
    volatile uint64_t sink = 0;
    while (ThreadCpuSeconds() < until)
        for (int i = 0; i < 10000; ++i)
            sink = sink + uint64_t(i);
}

TEST(RefreshPacer, ManyChangesGiveOneRefreshAndNoChangeNone)
{
    RefreshPacer pacer(33, 0.04);
    int refreshes = 0;
    QObject::connect(&pacer, &RefreshPacer::refresh, [&] { ++refreshes; });
    QTest::qWait(100);
    EXPECT_EQ(refreshes, 0) << "nothing changed";
    for (int i = 0; i < 50; ++i)
        pacer.Changed();
    EXPECT_TRUE(pacer.Pending());
    ASSERT_SOON_EQ(refreshes, 1, 2000);
    EXPECT_FALSE(pacer.Pending());
    QTest::qWait(150);
    EXPECT_EQ(refreshes, 1) << "no change since";
    pacer.Changed();
    pacer.Cancel(); // drawn out of turn
    QTest::qWait(100);
    EXPECT_EQ(refreshes, 1);
}

// The fault to avoid: pacing by the clock, so that a loaded machine (where a
// redraw waits on the clock without using CPU) redraws less often.
TEST(RefreshPacer, WallTimeSpentDoesNotSlowThePaceCpuTimeDoes)
{
    RefreshPacer pacer(33, 0.04);
    double burn = 0;
    int sleepMs = 0;
    QObject::connect(&pacer, &RefreshPacer::refresh, [&] {
        if (sleepMs)
            QThread::msleep(unsigned(sleepMs));
        BurnCpu(burn);
    });
    sleepMs = 60; // waiting, as on a busy machine: no CPU
    for (int i = 0; i < 4; ++i) {
        pacer.Changed();
        ASSERT_SOON(!pacer.Pending(), 2000);
    }
    EXPECT_EQ(pacer.IntervalMs(), 33);

    sleepMs = 0;
    burn = 0.02; // 20 ms of CPU per refresh against a 4 % share
    for (int i = 0; i < 8; ++i) {
        pacer.Changed();
        ASSERT_SOON(!pacer.Pending(), 5000);
    }
    EXPECT_GE(pacer.CpuPerRefresh(), 0.015);
    EXPECT_GE(pacer.IntervalMs(), 375);
    EXPECT_LE(pacer.IntervalMs(), 1000);

    // Paint work reported apart from the refresh counts too.
    burn = 0;
    pacer.AddDrawCpu(0.5);
    pacer.Changed();
    ASSERT_SOON(!pacer.Pending(), 5000);
    EXPECT_GE(pacer.IntervalMs(), 3000);
}

// The fault to avoid: one expensive redraw (a zoom, the display's width
// stepping up) holding back the cheap refreshes after it, which is what
// pacing by the last refreshes' cost does.
TEST(RefreshPacer, AnOccasionalExpensiveRefreshKeepsThePace)
{
    RefreshPacer pacer(33, 0.04);
    double burn = 0.001;
    QObject::connect(&pacer, &RefreshPacer::refresh, [&] { BurnCpu(burn); });
    auto refreshOnce = [&] {
        pacer.Changed();
        ASSERT_SOON(!pacer.Pending(), 5000);
    };
    for (int i = 0; i < 5; ++i)
        refreshOnce();
    burn = 0.025; // one full redraw
    refreshOnce();
    EXPECT_EQ(pacer.IntervalMs(), 33);
    burn = 0.001;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i)
        refreshOnce();
    EXPECT_EQ(pacer.IntervalMs(), 33);
    // Ten refreshes at the frame interval, not held back (generous for a busy machine).
    EXPECT_LT(clock.elapsed(), 10 * 33 * 3);
}

// After a pause with nothing to draw, the next change is drawn at once and
// the beat starts again from that refresh: the ones after it keep the frame
// interval, none bunched up to catch up with the beat of before the pause.
// Measured so that a busy machine can only make the test pass more slowly:
// "at once" is before a timer started with the change for less than a
// frame, and nine intervals from the change take at least nine frames.
TEST(RefreshPacer, AfterAnIdlePauseTheBeatStartsAgainFromTheNextChange)
{
    constexpr int kFrameMs = 33;
    RefreshPacer pacer(kFrameMs, 0.5); // a share the CPU drawn never reaches
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> at;
    bool keepChanging = true;
    QObject::connect(&pacer, &RefreshPacer::refresh, [&] {
        at.push_back(clock.nsecsElapsed());
        if (keepChanging)
            pacer.Changed(); // a view that changes all the time
    });
    pacer.Changed();
    ASSERT_SOON(at.size() >= 10, 10000);
    keepChanging = false;
    ASSERT_SOON(!pacer.Pending(), 2000);
    QTest::qWait(10 * kFrameMs); // idle

    for (int pause = 0; pause < 2; ++pause) {
        SCOPED_TRACE(pause);
        const size_t first = at.size();
        bool frameTimerFired = false;
        size_t drawnBeforeIt = 0;
        keepChanging = true;
        const qint64 asked = clock.nsecsElapsed();
        pacer.Changed();
        QTimer::singleShot(kFrameMs * 3 / 4, [&] {
            frameTimerFired = true;
            drawnBeforeIt = at.size() - first;
        });
        ASSERT_SOON(at.size() >= first + 10 && frameTimerFired, 10000);
        keepChanging = false;
        ASSERT_SOON(!pacer.Pending(), 2000);
        EXPECT_GE(drawnBeforeIt, 1u) << "the change after the pause waited for a frame";
        EXPECT_GE(at[first + 9] - asked, 9LL * kFrameMs * 1000000 - 1000000)
            << "refreshes bunched up after the pause";
        QTest::qWait(10 * kFrameMs);
    }
}

TEST(RefreshPacer, OffScreenWaitsAndANotVisibleViewDropsTheRequest)
{
    RefreshPacer pacer(33, 0.04);
    bool onScreen = false, visible = true;
    pacer.SetOnScreenCheck([&] { return onScreen; }, [&] { return visible; });
    int refreshes = 0;
    QObject::connect(&pacer, &RefreshPacer::refresh, [&] { ++refreshes; });
    pacer.Changed();
    QTest::qWait(2 * RefreshPacer::kOffScreenPollMs);
    EXPECT_EQ(refreshes, 0) << "minimised or covered";
    EXPECT_TRUE(pacer.Pending());
    onScreen = true;
    ASSERT_SOON_EQ(refreshes, 1, 2000);

    onScreen = false;
    visible = false;
    pacer.Changed();
    ASSERT_SOON(!pacer.Pending(), 2000);
    EXPECT_EQ(refreshes, 1) << "hidden: showing asks again";
}

} // namespace
