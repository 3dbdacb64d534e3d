// The device simulator's own faults on request, as a test or a user meets them.

#include "DeviceSimulator.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>

namespace {

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs `call` on this thread; ends the test program if it has not returned
// after a minute (a hang would otherwise wait for ctest's time-out).
void MustReturn(const char *what, const std::function<void()> &call)
{
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !returned.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!returned.load()) {
            std::fprintf(stderr, "%s did not return\n", what);
            std::_Exit(1);
        }
    });
    call();
    returned.store(true);
    watchdog.join();
}

// A pause must idle in both pacing modes: a simulator that spins through it
// takes a core from the program it is meant to exercise.
TEST(DeviceSimulatorTest, PauseIdlesAndStreamingResumesInBothPacingModes)
{
    for (const int baudRate : {0, 115200}) {
        SimulatorConfig config;
        config.baudRate = baudRate;
        config.framesPerSecond = 200;
        config.pauseAtSeconds = 0; // paused from the start
        config.pauseForSeconds = 1.5;
        DeviceSimulator simulator(config);
        ASSERT_TRUE(simulator.Open());
        simulator.Start();
        const double before = ProcessCpuSeconds();
        QThread::msleep(1000);
        const double used = ProcessCpuSeconds() - before;
        EXPECT_LT(used, 0.2) << "CPU seconds used during one second of pause, baud " << baudRate;
        EXPECT_EQ(simulator.GoodFramesSent(), 0u) << "nothing is sent during the pause";
        EXPECT_TRUE(simulator.WaitForGoodFrames(3, 20000)) << "streaming resumes after the pause";
        simulator.ClosePort();
    }
}

// Ctrl+C, or a test's Stop(), must not wait out a long pause or the gap of a
// slow frame rate.
TEST(DeviceSimulatorTest, StopIsHeardDuringALongPauseOrASlowRate)
{
    SimulatorConfig slowRate;
    slowRate.framesPerSecond = 0.001;
    SimulatorConfig longPause;
    longPause.pauseAtSeconds = 0;
    longPause.pauseForSeconds = 1000;
    SimulatorConfig longPauseBaud = longPause;
    longPauseBaud.baudRate = 9600;
    for (const SimulatorConfig &config : {slowRate, longPause, longPauseBaud}) {
        DeviceSimulator simulator(config);
        ASSERT_TRUE(simulator.Open());
        simulator.Start();
        if (config.pauseAtSeconds < 0)
            ASSERT_TRUE(simulator.WaitForGoodFrames(1, 20000)) << "the first frame goes out at once";
        else
            QThread::msleep(200);
        MustReturn("DeviceSimulator::Stop()", [&] { simulator.Stop(); });
        EXPECT_FALSE(simulator.Streaming());
    }
}

} // namespace
