// The kelvra-sim program as a user starts it: options in, port path out,
// and a stream that the parser decodes as the options say.

#include "RecordingSink.h"

#include "acquisition/ChunkBuffer.h"
#include "acquisition/FrameParser.h"
#include "device/SerialLink.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(KelvraSimProgram, StreamsWhatItsOptionsSayAndWritesTheRawStream)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath("stream.bin");
    QProcess sim;
    // The mask 0x25 sets bits 0, 2 and 5, which pick the 1st, 3rd and 6th of the listed slots (7,
    // 9 and 12); the channel check below expects exactly these.
    sim.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra-sim"),
              {"--slots", "7,8,9,10,11,12", "--mask", "0x25", "--type", "5", "--chip-id", "0x1234", "--base",
               "500,600,700", "--thresholds", "11,22,33", "--rate", "200", "--garbage-every", "2", "--raw", raw});
    ASSERT_TRUE(sim.waitForStarted(10000));
    // The program's first output line is the port path, so the test waits for output before
    // reading it; stderr explains a failure.
    ASSERT_TRUE(sim.waitForReadyRead(20000)) << sim.readAllStandardError().toStdString();
    const QString port = QString::fromLocal8Bit(sim.readLine()).trimmed();
    ASSERT_TRUE(port.startsWith("/dev/")) << port.toStdString();

    auto set = std::make_unique<SampleSet>();
    RunFlags flags;
    RecordingSink sink;
    int32_t askedChip = -1;
    FrameParser parser(*set, flags, sink, [&](int32_t id) {
        askedChip = id;
        // The lambda records which chip the parser asked about. The first value, 0, is what
        // differenceMode is later expected to equal.
        return std::optional<ChipTable::StreamFacts>({0, 25, 20});
    });
    // The live run is begun before any chunk reaches the parser.
    parser.BeginLiveRun();
    {
        // The link lives in this block, so the port is closed before the simulator is terminated.
        SerialLink link;
        ASSERT_TRUE(link.Open(port, 115200));
        ChunkBuffer chunk(parser);
        QDeadlineTimer deadline(20000);
        // Reading stops at 20 frames, after 20 seconds, or when the link closes. The assertion
        // after the loop tells these apart.
        while (sink.Frames().size() < 20 && !deadline.hasExpired() && link.IsOpen())
            chunk.Received(link.Read(chunk.ReadPosition(), chunk.ReadSize(64)));
    }
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(10000));

    ASSERT_GE(sink.Frames().size(), 20u);
    EXPECT_EQ(sink.channels, (std::vector<uint8_t>{7, 9, 12}));
    EXPECT_EQ(askedChip, 0x1234);
    EXPECT_EQ(set->differenceMode, 0) << "the chip's VidType";
    EXPECT_EQ(set->deviceThresholds[2], 33);
    const DeliveredFrame last = sink.Frames().back();
    EXPECT_EQ(last.base, (std::vector<uint16_t>{500, 600, 700}));
    // Base and current match because no --noise option was given.
    EXPECT_EQ(last.current, last.base) << "no noise asked for";

    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("55aa55aa")));
    // The lower bound is 20 × 31 = 620 bytes.
    EXPECT_GT(bytes.size(), 20 * 31) << "frames of 40 bytes, with garbage between";
}

TEST(KelvraSimProgram, RejectsBadOptions)
{
    // Each command line carries one option that the program must refuse.
    const QStringList cases[] = {
        {"--type", "300"},
        {"--channels", "3,x"},
        {"--rate", "fast"},
        {"--rate", "nan"},
        {"--pause-at", "1", "--pause-for", "nan"},
        {"--press", "0:1"},
        {"--frames", "-1"},
        {"--seed", "-3"},
        {"--garbage-every", "1", "--garbage-bytes", "100000000"}, // 100 MB per frame
        {"--raw", "/nonexistent-kelvra-dir/stream.bin"},          // would be lost silently
    };
    for (const QStringList &args : cases) {
        QProcess sim;
        sim.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra-sim"), args);
        // A refused command line must make the program exit by itself rather than start streaming.
        ASSERT_TRUE(sim.waitForFinished(20000));
        EXPECT_NE(sim.exitCode(), 0) << args.join(' ').toStdString();
        EXPECT_TRUE(sim.readAllStandardOutput().isEmpty()) << "no port path for a bad command line";
    }
}

} // namespace
