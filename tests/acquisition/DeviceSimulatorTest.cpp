// The device simulator's own faults on request, as a test or a user meets them.

#include "MustReturn.h"
#include "ProcessCpuSeconds.h"

#include "DeviceSimulator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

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
        QElapsedTimer clock;
        clock.start();
        simulator.Start();
        const double before = ProcessCpuSeconds();
        QThread::msleep(1000);
        const double used = ProcessCpuSeconds() - before;
        EXPECT_LT(used, 0.2) << "CPU seconds used during one second of pause, baud " << baudRate;
        if (clock.elapsed() < 1400) // a busy machine may have let the pause end meanwhile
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

// A stopped stream ends with a whole frame, so a run that goes on after a
// Stop() and Start() does not lose its first frame behind a cut one.
TEST(DeviceSimulatorTest, StopFinishesTheFrameUnderWayWhenPacingByBaudRate)
{
    QTemporaryDir dir;
    for (int round = 0; round < 3; ++round) {
        SimulatorConfig config;
        config.baudRate = 9600; // a 40-byte frame goes out in three pieces
        config.rawOutputPath = dir.filePath("stream.bin").toStdString();
        DeviceSimulator simulator(config);
        ASSERT_TRUE(simulator.Open());
        simulator.Start();
        ASSERT_TRUE(simulator.WaitForGoodFrames(2 + round, 20000));
        QThread::msleep(7 * round); // stop at different points of a frame
        simulator.ClosePort();
        QFile raw(dir.filePath("stream.bin"));
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_EQ(raw.size(), qint64(simulator.GoodFramesSent()) * simulator.FrameLength())
            << "only whole frames were sent";
    }
}

} // namespace
