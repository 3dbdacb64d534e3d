// Live runs over a real pseudo-terminal driven by the device simulator.

#include "MustReturn.h"
#include "ProcessCpuSeconds.h"
#include "RecordingHidTransport.h"
#include "RecordingSink.h"

#include "DeviceSimulator.h"
#include "acquisition/BlockingSinkAdapter.h"
#include "acquisition/FrameParser.h"
#include "device/LiveRun.h"
#include "device/ProbeFrameLength.h"
#include "acquisition/ProgramAdapterPower.h"
#include "device/RunStarter.h"

#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kLongWaitMs = 20000; // generous: the machine may be busy

// The page's run state, as the debugging page will hold it.
struct Page
{
    std::unique_ptr<SampleSet> set = std::make_unique<SampleSet>();
    RunFlags flags;
    RecordingSink sink;
};

// Learns the frame length through the real start sequence.
int StartProbe(const QString &port, int powerChoice = PowerExternal, RunStarter *starter = nullptr)
{
    RunStarter own;
    RunStarter &s = starter ? *starter : own;
    QSignalSpy done(&s, &RunStarter::done);
    EXPECT_TRUE(s.Start(port, 115200, powerChoice));
    EXPECT_FALSE(s.Start(port, 115200, powerChoice)) << "one start at a time";
    if (!done.wait(kLongWaitMs) && done.isEmpty())
        return -1;
    return done.first().at(0).toBool() ? done.first().at(1).toInt() : 0;
}

bool SameValues(const DeliveredFrame &got, const SentFrame &sent)
{
    return got.base == sent.base && got.current == sent.current;
}

// Every frame delivered is the simulator's next good frame: the deliveries are
// the tail of what it sent, from the first frame the reader saw to the last.
void ExpectTailOfSent(const std::vector<DeliveredFrame> &got, const std::vector<SentFrame> &sent)
{
    ASSERT_FALSE(got.empty());
    ASSERT_GE(sent.size(), got.size());
    const size_t offset = sent.size() - got.size();
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_TRUE(SameValues(got[i], sent[offset + i])) << "delivery " << i << " of " << got.size();
        ASSERT_EQ(got[i].sampleNumber, uint32_t(i)) << "numbered without gaps";
    }
}

struct LiveCase
{
    const char *name;
    std::vector<uint8_t> slotTable;
    int frameType;
    int paceBaud;      // 0: frame rate
    double frameRate;
    int minimumFrames;
    int badChecksumEvery = 0;
    int garbageEvery = 0;
};

class LiveRunTest : public ::testing::TestWithParam<LiveCase>
{
};

TEST_P(LiveRunTest, EveryGoodFrameSentArrivesOnceAndStopAnnouncesTheEndLast)
{
    const LiveCase c = GetParam();
    SimulatorConfig config;
    config.slotTable = c.slotTable;
    config.frameType = c.frameType;
    config.baseValues = {1000, 2000, 3000, 4000};
    config.noise = 300;
    config.baudRate = c.paceBaud;
    config.framesPerSecond = c.frameRate;
    config.badChecksumEvery = c.badChecksumEvery;
    config.garbageEvery = c.garbageEvery;
    DeviceSimulator simulator(config);
    ASSERT_TRUE(simulator.Open());
    simulator.Start();
    const QString port = QString::fromStdString(simulator.PortPath());

    const int frameLength = StartProbe(port);
    ASSERT_EQ(frameLength, simulator.FrameLength());

    Page page;
    FrameParser parser(*page.set, page.flags, page.sink);
    LiveRun run;
    QSignalSpy finished(&run, &LiveRun::finished);
    ASSERT_TRUE(run.Start(port, 115200, frameLength, parser));
    EXPECT_FALSE(run.Start(port, 115200, frameLength, parser)) << "one run at a time";

    ASSERT_TRUE(QTest::qWaitFor([&] { return int(page.sink.Frames().size()) >= c.minimumFrames; }, kLongWaitMs));
    simulator.Stop();
    const std::vector<SentFrame> sent = simulator.SentFrames();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto got = page.sink.Frames();
            return !got.empty() && SameValues(got.back(), sent.back());
        },
        kLongWaitMs))
        << "the last frame sent arrives";
    run.RequestStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, kLongWaitMs));

    ExpectTailOfSent(page.sink.Frames(), sent);
    const auto events = page.sink.Events();
    EXPECT_EQ(events.front(), "rebuild");
    EXPECT_EQ(events.back(), "end");
    EXPECT_EQ(page.sink.Count("end"), 1);
    EXPECT_EQ(page.sink.Count("rebuild"), 1);
    EXPECT_EQ(page.sink.channels, c.slotTable);
    EXPECT_FALSE(run.IsActive());
    QTest::qWait(100);
    EXPECT_EQ(finished.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LiveRunTest,
    ::testing::Values(LiveCase{"ThreeChannels", {3, 8, 12}, 2, 0, 400, 150},
                      // 41-byte frames at 9600 baud: every read ends mid-frame.
                      LiveCase{"OddLengthSlowBaud", {1, 2, 3, 4, 5}, 0, 9600, 0, 20},
                      // 240-byte frames at the fastest rate: reads fill to 128 frames.
                      LiveCase{"ThirtyTwoChannelsFast",
                               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
                               3, 2000000, 0, 600},
                      // Bad checksums are skipped by their length, garbage byte by byte.
                      LiveCase{"FaultyStream", {3, 8, 12}, 2, 115200, 0, 150, 5, 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LiveRunFailure, DeviceGoneMidRunLeavesTheRunStoppableAndIdle)
{
    SimulatorConfig config;
    config.framesPerSecond = 200;
    DeviceSimulator simulator(config);
    ASSERT_TRUE(simulator.Open());
    simulator.Start();
    const QString port = QString::fromStdString(simulator.PortPath());
    Page page;
    FrameParser parser(*page.set, page.flags, page.sink);
    LiveRun run;
    QSignalSpy finished(&run, &LiveRun::finished);
    ASSERT_TRUE(run.Start(port, 115200, simulator.FrameLength(), parser));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.sink.Frames().size() >= 10; }, kLongWaitMs));

    EXPECT_TRUE(run.IsPortOpen());
    simulator.ClosePort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.IsPortOpen(); }, kLongWaitMs)) << "the failed port is closed";
    const double before = ProcessCpuSeconds();
    QThread::msleep(1000);
    const double used = ProcessCpuSeconds() - before;
    EXPECT_LT(used, 0.25) << "the reader must not spin on a closed port";
    EXPECT_TRUE(run.IsActive()) << "the run stays live until stopped";
    EXPECT_EQ(page.sink.Count("end"), 0);

    run.RequestStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, kLongWaitMs));
    EXPECT_EQ(page.sink.Count("end"), 1);
}

TEST(RunStarterTest, PortThatCannotBeOpenedFailsAfterTenAttempts)
{
    for (const QString port : {QStringLiteral("/dev/kelvra-no-such-port"), QString()}) {
        RunStarter starter;
        EXPECT_EQ(StartProbe(port, PowerExternal, &starter), 0);
        EXPECT_EQ(starter.AttemptsMade(), RunStarter::kAttempts);
        EXPECT_FALSE(starter.IsBusy());
    }
}

// One probe attempt on a port that opens but stays silent reads five times,
// finds nothing and fails; on a streaming device it learns the frame length.
TEST(ProbeFrameLengthTest, SilentDeviceFailsTheAttemptStreamingDeviceGivesTheLength)
{
    DeviceSimulator simulator;
    ASSERT_TRUE(simulator.Open());
    const QString port = QString::fromStdString(simulator.PortPath());
    EXPECT_EQ(ProbeFrameLength(port, 115200), 0);
    simulator.Start();
    ASSERT_TRUE(simulator.WaitForGoodFrames(1, kLongWaitMs));
    int length = 0;
    for (int attempt = 0; attempt < RunStarter::kAttempts && length == 0; ++attempt)
        length = ProbeFrameLength(port, 115200);
    EXPECT_EQ(length, simulator.FrameLength());
}

// A serial device server reached over TCP: the probe learns the frame
// length, the run reads every frame sent while the connection holds, and when
// the server goes away and comes back on the same port the run connects again
// and loses nothing the new server sends.
TEST(LiveRunOverNetwork, EveryFrameWhileConnectedArrivesAndTheRunReconnects)
{
    SimulatorConfig config;
    config.slotTable = {3, 8, 12};
    config.baseValues = {1000};
    config.noise = 300;
    config.framesPerSecond = 400;
    config.tcpPort = 0;
    auto first = std::make_unique<DeviceSimulator>(config);
    ASSERT_TRUE(first->Open());
    first->Start();
    const QString address = QString::fromStdString(first->PortPath());
    ASSERT_TRUE(address.startsWith("tcp://127.0.0.1:")) << address.toStdString();

    const int frameLength = StartProbe(address);
    ASSERT_EQ(frameLength, first->FrameLength());
    Page page;
    FrameParser parser(*page.set, page.flags, page.sink);
    LiveRun run;
    QSignalSpy finished(&run, &LiveRun::finished);
    ASSERT_TRUE(run.Start(address, 115200, frameLength, parser));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.sink.Frames().size() >= 200; }, kLongWaitMs));

    first->ClosePort(); // the server goes away, after the frames it sent
    const std::vector<SentFrame> sentFirst = first->SentFrames();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.IsPortOpen(); }, kLongWaitMs));
    const std::vector<DeliveredFrame> beforeGap = page.sink.Frames();
    ExpectTailOfSent(beforeGap, sentFirst);

    // The same port again; its frames stand apart by their base value.
    config.tcpPort = address.section(':', -1).toInt();
    config.baseValues = {5000};
    config.seed = 2;
    DeviceSimulator second(config);
    ASSERT_TRUE(second.Open());
    second.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.IsPortOpen(); }, kLongWaitMs)) << "connected again";
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.sink.Frames().size() >= beforeGap.size() + 200; }, kLongWaitMs));
    second.Stop();
    const std::vector<SentFrame> sentSecond = second.SentFrames();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page.sink.Frames().size() == beforeGap.size() + sentSecond.size(); }, kLongWaitMs))
        << "every frame of the second server arrives: it sends only while someone is connected";
    run.RequestStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, kLongWaitMs));

    const std::vector<DeliveredFrame> got = page.sink.Frames();
    for (size_t i = 0; i < sentSecond.size(); ++i) {
        ASSERT_TRUE(SameValues(got[beforeGap.size() + i], sentSecond[i])) << "frame " << i << " after the gap";
        ASSERT_EQ(got[beforeGap.size() + i].sampleNumber, uint32_t(beforeGap.size() + i)) << "numbered on";
    }
    EXPECT_EQ(page.sink.Count("end"), 1);
}

// Nothing listens, or the host never answers: the probe says which, and a
// start against a silent host can be cancelled within the attempt under way.
TEST(LiveRunOverNetwork, RefusedAndSilentHostsSayWhyAndCanBeCancelled)
{
    // A port nobody listens at: bound once, then let go.
    int port = 0;
    {
        DeviceSimulator gone(SimulatorConfig{.tcpPort = 0});
        ASSERT_TRUE(gone.Open());
        port = QString::fromStdString(gone.PortPath()).section(':', -1).toInt();
    }
    NetworkFailure failure = NetworkFailure::Other;
    bool opened = true;
    EXPECT_EQ(ProbeFrameLength(QStringLiteral("tcp://127.0.0.1:%1").arg(port), 115200, nullptr, &opened, &failure), 0);
    EXPECT_FALSE(opened);
    EXPECT_EQ(failure, NetworkFailure::Refused);

    // A listener whose queue is full never completes another handshake: the
    // host stays silent.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof where;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&where), sizeof where), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&where), &size), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(c, reinterpret_cast<sockaddr *>(&where), sizeof where);
        fillers.push_back(c);
    }
    QThread::msleep(200);
    const QString silent = QStringLiteral("tcp://127.0.0.1:%1").arg(ntohs(where.sin_port));
    failure = NetworkFailure::Other;
    EXPECT_EQ(ProbeFrameLength(silent, 115200, nullptr, &opened, &failure), 0);
    EXPECT_FALSE(opened);
    EXPECT_EQ(failure, NetworkFailure::NoAnswer);
    EXPECT_EQ(NetworkFailureText(failure, silent), QStringLiteral("无法连接 %1：主机没有应答。").arg(silent));

    RunStarter starter;
    QSignalSpy done(&starter, &RunStarter::done);
    ASSERT_TRUE(starter.Start(silent, 115200, PowerExternal));
    QTimer::singleShot(300, &starter, [&] { starter.Cancel(); });
    ASSERT_TRUE(done.wait(kLongWaitMs));
    EXPECT_FALSE(done.first().at(0).toBool());
    EXPECT_TRUE(starter.Cancelled());
    EXPECT_EQ(starter.AttemptsMade(), 1) << "cancelled within the attempt under way";
    EXPECT_EQ(starter.OpenFailure(), NetworkFailure::NoAnswer);
    for (int c : fillers)
        ::close(c);
    ::close(listener);
}

TEST(RunStarterTest, ProgramsTheAdapterThenProbes)
{
    DeviceSimulator simulator;
    ASSERT_TRUE(simulator.Open());
    simulator.Start();
    auto log = std::make_shared<HidLog>();
    RunStarter starter;
    starter.SetTransportFactory([log] {
        return std::make_unique<RecordingHidTransport>(
            QList<HidDeviceInfo>{HidDeviceInfo{"adapter", 0x0483, 0x5750, "QV-PIPE"}}, log);
    });
    EXPECT_EQ(StartProbe(QString::fromStdString(simulator.PortPath()), Power3V3, &starter), simulator.FrameLength());
    ASSERT_EQ(log->writes.size(), 3);
    EXPECT_EQ(log->writes[2].second.mid(0, 8), QByteArray::fromHex("00de8104b80bac0d"));
}

// The page's sink lives on the user-interface thread behind the adapter.
class AdapterRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config.framesPerSecond = 300;
        simulator = std::make_unique<DeviceSimulator>(config);
        ASSERT_TRUE(simulator->Open());
        simulator->Start();
        ASSERT_TRUE(run.Start(QString::fromStdString(simulator->PortPath()), 115200, simulator->FrameLength(),
                              parser));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.sink.Frames().size() >= 10; }, kLongWaitMs));
    }

    SimulatorConfig config;
    std::unique_ptr<DeviceSimulator> simulator;
    Page page;
    BlockingSinkAdapter adapter{page.sink};
    FrameParser parser{*page.set, page.flags, adapter};
    LiveRun run;
    QSignalSpy finished{&run, &LiveRun::finished};
};

TEST_F(AdapterRun, CallsRunOnTheUserInterfaceThreadAndTheEndComesLast)
{
    run.RequestStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, kLongWaitMs));
    for (QThread *t : page.sink.threads)
        EXPECT_EQ(t, QThread::currentThread());
    EXPECT_EQ(page.sink.Events().back(), "end");
    EXPECT_EQ(page.sink.Count("end"), 1);
}

TEST_F(AdapterRun, ShutdownWhileTheReaderWaitsInACallNeitherHangsNorCallsThePage)
{
    // Not processing events: the reader soon waits for this thread in a call.
    QThread::msleep(600);
    const auto before = page.sink.Events().size();
    // A deadlock would leave the reader waiting for this thread.
    MustReturn("LiveRun::Shutdown()", [&] { run.Shutdown(); });
    EXPECT_FALSE(run.IsActive());
    EXPECT_TRUE(adapter.IsClosed());
    QTest::qWait(200);
    EXPECT_EQ(page.sink.Events().size(), before) << "nothing reaches a closing page";
    EXPECT_EQ(finished.size(), 0);
}

} // namespace
