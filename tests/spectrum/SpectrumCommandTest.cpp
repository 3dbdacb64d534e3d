// kelvra-cli spectrum run as a program on data files written by the test.
#include "../cli/RunCli.h"
#include "support/RecordingFile.h"

#include "DeviceSimulator.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <sys/stat.h>

namespace {

// TK3 carries a 10 Hz tone of 20 counts (at 100 frames a second) over noise
// of +-2; TK8 only the noise. A press of 300 frames on TK3 in the middle.
int16_t Recorded(int slot, int i)
{
    // The unsigned product wraps modulo 2^32, and >> 29 keeps its top three bits, 0..7. Then % 5
    // maps 0..7 to 0,1,2,3,4,0,1,2, so -2, -1 and 0 come up twice as often as 1 and 2.
    const int noise = int((i * 2654435761u + unsigned(slot) * 40503u) >> 29) % 5 - 2; // -2 .. 2
    // Slot is the index into the channel list given to WriteRecording, so with {3, 8} slot 1 is
    // TK8.
    if (slot == 1)
        return int16_t(noise);
    // Frames 5000 to 5299 are lifted by 300, far above the tone.
    const int press = (i >= 5000 && i < 5300) ? 300 : 0;
    // The sine completes one cycle every 10 frames (0.1 cycles per frame, 10 Hz at 100 frames a
    // second). lround makes it a whole count before the int16_t cast.
    return int16_t(noise + press + std::lround(20 * std::sin(2 * std::numbers::pi * 10 * i / 100.0)));
}

// Invalid JSON gives a null document whose object() is empty, so later lookups yield zero or null
// values and the expectations fail instead of crashing.
QJsonObject Json(const CliRun &run)
{
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

} // namespace

TEST(CliSpectrum, FindsTheToneOnItsKeyOnlyInJsonTextAndPicture)
{
    QTemporaryDir dir;
    // WriteRecording returns an empty path when the file could not be written, hence the ASSERT.
    const QString data = WriteRecording(dir.filePath("tone.csv"), {3, 8}, 8192, Recorded);
    ASSERT_FALSE(data.isEmpty());

    const QString png = dir.filePath("spectrum.png");
    const CliRun run = RunCli({"spectrum", data, "--rate", "100", "--json", "--png", png});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    const QJsonObject doc = Json(run);
    EXPECT_EQ(doc["rate_hz"].toDouble(), 100);
    // No --points is passed here, so 4096 is what the command must use by default.
    EXPECT_EQ(doc["points"].toInt(), 4096);
    const QJsonArray keys = doc["keys"].toArray();
    ASSERT_EQ(keys.size(), 2);
    const QJsonObject tk3 = keys[0].toObject(), tk8 = keys[1].toObject();
    EXPECT_EQ(tk3["channel"].toInt(), 3);
    EXPECT_EQ(tk8["channel"].toInt(), 8);
    const QJsonArray peaks3 = tk3["peaks"].toArray();
    ASSERT_FALSE(peaks3.isEmpty());
    // At 4096 points and 100 Hz a bin is 100/4096 ≈ 0.024 Hz, so the 100/1024 tolerance allows
    // about four bins.
    EXPECT_NEAR(peaks3[0].toObject()["hz"].toDouble(), 10, 100.0 / 1024);
    // A sine of peak 20 has an RMS of 20/√2 ≈ 14.14, which is what the amplitude is compared with.
    EXPECT_NEAR(peaks3[0].toObject()["amplitude"].toDouble(), 20 / std::sqrt(2.0), 1.5);
    // The press lies in the last 4096 frames: its segments are left out.
    EXPECT_LT(tk3["segments"].toInt(), 7);
    // Every TK8 peak, not only the first, must stay below 1.5.
    for (const QJsonValue p : tk8["peaks"].toArray())
        EXPECT_LT(p.toObject()["amplitude"].toDouble(), 1.5) << "no tone on TK8";

    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1000, 600));

    // The table says the same without --rate, in cycles per frame.
    const CliRun text = RunCli({"spectrum", data, "--keys", "TK3", "--points", "1024"});
    ASSERT_EQ(text.exitCode, 0) << Shown(text).toStdString();
    EXPECT_TRUE(text.out.contains("frequencies in cycles per frame (no --rate given)")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("TK03")) << text.out.toStdString();
    // The regex wants the tone at 0.0999 to 0.1001 cycles per frame with amplitude 14.x, the same
    // 20/√2 as above.
    EXPECT_TRUE(text.out.contains(QRegularExpression("TK03 +0\\.\\d\\d \\|  0\\.(0999|1000|1001): 14\\.\\d  ")))
        << text.out.toStdString();
    // --keys TK3 limits the table to that key.
    EXPECT_FALSE(text.out.contains("TK08"));
    // A bare channel number works as a key too. --from 100 --to 1299 is inclusive, 1200 frames, as
    // the next checks expect.
    const CliRun json = RunCli({"spectrum", data, "--keys", "3", "--json", "--from", "100", "--to", "1299"});
    ASSERT_EQ(json.exitCode, 0) << Shown(json).toStdString();
    // Without --rate the JSON carries rate_hz as null and reports frequencies as cycles_per_frame.
    EXPECT_TRUE(Json(json)["rate_hz"].isNull());
    EXPECT_EQ(Json(json)["frames"].toInt(), 1200);
    const QJsonObject peak = Json(json)["keys"].toArray()[0].toObject()["peaks"].toArray()[0].toObject();
    // 0.1 cycles per frame is the 10-frame period of the tone, within one 1024-point bin.
    EXPECT_NEAR(peak["cycles_per_frame"].toDouble(), 0.1, 1.0 / 1024);
}

// Bad input: a clear message and the exit status that says whose fault it is;
// nothing hangs on a pipe, no picture is left behind.
TEST(CliSpectrum, RefusesBadInputWithAClearMessage)
{
    QTemporaryDir dir;
    // 600 frames are numbered 0 to 599, so --from 700 below selects nothing.
    const QString data = WriteRecording(dir.filePath("d.csv"), {3, 8}, 600, Recorded);
    QFile notData(dir.filePath("notes.csv"));
    ASSERT_TRUE(notData.open(QIODevice::WriteOnly));
    notData.write("a,b,c\n1,2,3\n");
    notData.close();
    const QString fifo = dir.filePath("pipe.csv");
    // Opening a FIFO for reading blocks until a writer appears, so this case checks that the
    // command refuses it rather than waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // In the table, exit 2 goes with a bad option value and exit 1 with a file or data the command
    // cannot use.
    const struct
    {
        QStringList args;
        int exit;
        const char *said;
    } cases[] = {
        {{"spectrum", data, "--keys", "9"}, 1, "TK9 is not in the file; it has TK3, TK8"},
        {{"spectrum", data, "--points", "1000"}, 2, "--points takes 1024, 4096 or 16384"},
        {{"spectrum", data, "--keys", "3,40"}, 2, "--keys takes channel numbers 0 to 31"},
        {{"spectrum", data, "--rate", "0"}, 2, "--rate takes frames per second"},
        {{"spectrum", data, "--rate", "nan"}, 2, "--rate takes frames per second"},
        {{"spectrum", data, "--from", "500", "--to", "400"}, 2, "--to is before --from"},
        {{"spectrum", data, "--from", "-1"}, 2, "--from takes a sample number"},
        {{"spectrum", data, "--from", "700"}, 1, "no frame in the range"},
        {{"spectrum", notData.fileName()}, 1, "not a data file"},
        {{"spectrum", fifo}, 1, "pipe.csv"},
        {{"spectrum", dir.filePath("missing.csv")}, 1, "missing.csv"},
        {{"spectrum", data, "--png", dir.path()}, 1, "cannot be written"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = RunCli(c.args, 30000);
        EXPECT_EQ(run.exitCode, c.exit) << Shown(run).toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.said))) << Shown(run).toStdString();
        // On any refusal nothing may reach stdout, not even a partial report.
        EXPECT_TRUE(run.out.isEmpty()) << Shown(run).toStdString();
    }
    // Too few quiet frames for one segment is no error: the key says so.
    const CliRun few = RunCli({"spectrum", data, "--keys", "3", "--to", "200"});
    // A key with too little data is reported in the table, and the run still succeeds.
    EXPECT_EQ(few.exitCode, 0) << Shown(few).toStdString();
    EXPECT_TRUE(few.out.contains("too few frames without a touch")) << few.out.toStdString();
}

// The simulator's tone, recorded from its pseudo-terminal and analysed: found
// within one bin on its key and on no other.
TEST(CliSpectrum, FindsTheSimulatorsToneInARecording)
{
    SimulatorConfig config;
    config.slotTable = {3, 8, 12};
    config.noise = 3;
    config.framesPerSecond = 2000;
    // The test reads this as a 50 Hz tone of 25 counts on slot 1, the second key (channel 8).
    config.tones = {{1, 50, 25}};
    DeviceSimulator target(config);
    ASSERT_TRUE(target.Open());
    target.Start();
    QTemporaryDir dir;
    const QString data = dir.filePath("run.csv");
    // Records 6000 frames from the simulator's pseudo-terminal into a data file.
    const CliRun record = RunCli({"record", "--port", QString::fromStdString(target.PortPath()), "--baud", "115200",
                                  "--frames", "6000", "-o", data});
    // Stopped before the ASSERT so that a failed recording does not leave the simulator sending.
    target.Stop();
    ASSERT_EQ(record.exitCode, 0) << Shown(record).toStdString();

    const CliRun run = RunCli({"spectrum", data, "--rate", "2000", "--json"});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    const QJsonArray keys = Json(run)["keys"].toArray();
    ASSERT_EQ(keys.size(), 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QJsonArray peaks = keys[k].toObject()["peaks"].toArray();
        ASSERT_FALSE(peaks.isEmpty());
        const QJsonObject top = peaks[0].toObject();
        if (k == 1) {
            // At 2000 frames a second and 1024 points, one bin is 2000/1024 ≈ 1.95 Hz.
            EXPECT_NEAR(top["hz"].toDouble(), 50, 2000.0 / 1024);
            EXPECT_NEAR(top["amplitude"].toDouble(), 25 / std::sqrt(2.0), 2);
        } else {
            // The simulator's noise is 3, yet the top peak on the other keys must stay below 1.
            EXPECT_LT(top["amplitude"].toDouble(), 1) << "noise only";
        }
    }
}
