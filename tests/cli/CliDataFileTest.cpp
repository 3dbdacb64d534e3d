// kelvra-cli decode, stats and record: raw captures, data files and live runs
// against the device simulator on a pseudo-terminal.

#include "RunCli.h"
#include "support/FullDisk.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"

#include "FrameEncoder.h"
#include "acquisition/DataFileReader.h"
#include "model/SampleSet.h"
#include "platform/UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

// Data files are UTF-16LE text.
QByteArray Utf16(const QString &text)
{
    // Copies the string's UTF-16 code units as raw bytes, two per unit, with no byte-order mark;
    // "TIME" becomes 8 bytes.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

QByteArray Bytes(const std::vector<uint8_t> &v)
{
    // QByteArray takes a signed size, hence the cast from size_t.
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// Frame i of a two-channel type-2 capture (channels 3 and 8): the difference
// of channel 3 swings by up to 5 for the first 150 frames, then stays at 2.
FrameSpec CaptureFrame(int i)
{
    FrameSpec f;
    f.frameType = 2;
    // Two bits are set for the two channels listed in slotTable.
    f.slotMask = 0b11;
    f.slotTable = {3, 8};
    f.base = {1000, 2000};
    // Worked values: frame 0 gives (0 % 11) - 5 = -5, frame 10 gives 5, and frame 7 gives 2. From
    // frame 150 on, every frame gives 2.
    const int swing = i < 150 ? (i % 11) - 5 : 2;
    // Channel 8's current cycles through 2000, 1999 and 1998. Its minimum is therefore 1998 and
    // its spread is 2 in any window of three or more frames.
    f.current = {uint16_t(1000 + swing), uint16_t(2000 - i % 3)};
    f.thresholds = {40, 50};
    return f;
}

// Keeps the channel list and all sample numbers, but only the values of the first channel in the
// file.
struct DataFile
{
    int channels = 0;
    std::vector<uint8_t> channelNumbers;
    std::vector<uint32_t> sampleNumbers;
    std::vector<int> base3, current3, difference3;
};

DataFile ReadDataFile(const QString &path)
{
    DataFile out;
    DataFileReader reader;
    // EXPECT is used because ASSERT cannot return from a function that returns a value. On
    // failure, the reading goes on and the caller's checks fail instead.
    EXPECT_EQ(reader.Open(path), DataFileReader::OpenResult::Opened) << path.toStdString();
    auto set = std::make_unique<SampleSet>();
    // The channel list is applied before any ReadBlock, and the same SampleSet is reused for every
    // block.
    reader.ApplyChannelList(*set);
    out.channels = set->channelCount;
    out.channelNumbers.assign(set->channelNumbers, set->channelNumbers + set->channelCount);
    while (!reader.AtEnd()) {
        const int n = reader.ReadBlock(*set);
        for (int i = 0; i < n; ++i) {
            out.sampleNumbers.push_back(set->sampleNumbers[i]);
            // Index 0 is the first channel of the file: channel 3 for the capture, but channel 2
            // in the live run, where only sample numbers are used.
            out.base3.push_back(set->baseValues[0][i]);
            out.current3.push_back(set->currentValues[0][i]);
            out.difference3.push_back(set->differenceValues[0][i]);
        }
    }
    return out;
}

QJsonObject StatsJson(const QString &csv)
{
    const CliRun run = RunCli({"stats", csv, "--json"});
    EXPECT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    // If the output is not JSON, fromJson yields an empty object. Lookups then give zero or empty
    // values, and the checks fail rather than crash.
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

} // namespace

// Garbage, a bad checksum and 300 good frames: every good frame decoded once,
// numbered without gaps; stats of the result find the quiet stretch.
TEST(CliDecode, CaptureBecomesADataFileThatStatsDescribe)
{
    QTemporaryDir dir;
    // The explicit length keeps all ten bytes, including the embedded ones, and they count toward
    // the bytes skipped.
    QByteArray raw = QByteArray("\x01\x02\x55\xAA junk", 10);
    for (int i = 0; i < 300; ++i) {
        QByteArray frame = Bytes(EncodeFrame(CaptureFrame(i)));
        if (i == 100) {
            QByteArray bad = frame;
            // Flipping the lowest bit of the last byte spoils the frame's checksum.
            bad[bad.size() - 1] = char(bad.at(bad.size() - 1) ^ 1);
            // The bad copy is inserted before the good frame 100, so frame 100 is still decoded
            // exactly once.
            raw += bad; // skipped by its length, the next one is found
        }
        raw += frame;
        // This holds for i = 0, 37, ..., 296, which is 9 frames. That gives 10 + 9 × 7 = 73
        // skipped bytes; the bad frame itself is not counted there.
        if (i % 37 == 0)
            raw += QByteArray(7, '\x55');
    }
    const QString capture = WriteFile(dir, "capture.bin", raw);
    const QString csv = dir.filePath("run.csv");

    const CliRun run = RunCli({"decode", capture, "-o", csv});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    EXPECT_TRUE(run.out.contains("300 frames of 2 channel(s)")) << run.out.toStdString();
    // The junk head (10 bytes) and 9 runs of 7 stray sync bytes; one bad frame.
    EXPECT_TRUE(run.out.contains("1 bad checksum(s), 73 bytes skipped")) << run.out.toStdString();

    const DataFile file = ReadDataFile(csv);
    EXPECT_EQ(file.channelNumbers, (std::vector<uint8_t>{3, 8}));
    ASSERT_EQ(file.sampleNumbers.size(), 300u);
    // Numbering starts at 0 and has no gap at the bad frame, so only good frames take numbers.
    EXPECT_EQ(file.sampleNumbers.front(), 0u);
    EXPECT_EQ(file.sampleNumbers.back(), 299u);
    EXPECT_EQ(file.base3[7], 1000);
    EXPECT_EQ(file.current3[7], 1002);
    EXPECT_EQ(file.difference3[7], 2) << "type 2: current - base";

    const QJsonObject stats = StatsJson(csv);
    EXPECT_EQ(stats["frames"].toInt(), 300);
    const QJsonArray channels = stats["channels"].toArray();
    ASSERT_EQ(channels.size(), 2);
    const QJsonObject tk03 = channels[0].toObject();
    EXPECT_EQ(tk03["name"].toString(), "TK03");
    // The swing reaches -5 at i % 11 == 0 and 5 at i % 11 == 10.
    EXPECT_EQ(tk03["difference"]["min"].toInt(), -5);
    EXPECT_EQ(tk03["difference"]["max"].toInt(), 5);
    EXPECT_EQ(tk03["base"]["mean"].toDouble(), 1000.0);
    // The first window without any of the swing starts at frame 150.
    EXPECT_EQ(tk03["noisePeakToPeak"].toInt(), 0);
    // Frame 149 has a swing of 149 % 11 - 5 = 1, while every frame from 150 on has a swing of 2.
    // That is why the quiet window starts at 150 and its peak-to-peak is 0.
    EXPECT_EQ(tk03["noiseWindowStart"].toInt(), 150);
    const QJsonObject tk08 = channels[1].toObject();
    EXPECT_EQ(tk08["current"]["min"].toInt(), 1998);
    // Channel 8 varies by 2000 - 1998 = 2 throughout, so no quiet window exists for it.
    EXPECT_EQ(tk08["noisePeakToPeak"].toInt(), 2);
}

TEST(CliStats, NoiseOfAShortFileIsTakenOverAllItsFrames)
{
    QTemporaryDir dir;
    // The figures follow field position after TIME (base, current, difference), not the suffixes.
    // Base stays at 100, and current is 90, 97, 95, whose mean is 94. Both current and difference
    // span 7, and with only 3 frames the noise window takes all of them.
    const QString csv = WriteFile(
        dir, "short.csv", Utf16("TIME,TK05_R,TK05_B,TK05_D\r\n0,100,90,10\r\n1,100,97,3\r\n2,100,95,5\r\n"));

    const QJsonObject stats = StatsJson(csv);
    const QJsonObject tk05 = stats["channels"].toArray()[0].toObject();
    EXPECT_EQ(tk05["frames"].toInt(), 3);
    EXPECT_EQ(tk05["noisePeakToPeak"].toInt(), 7);
    EXPECT_EQ(tk05["noiseWindowFrames"].toInt(), 3);
    EXPECT_DOUBLE_EQ(tk05["current"]["mean"].toDouble(), 94.0);
}

// Bad input of every kind: a one-line message, a non-zero exit, and no
// output file left behind (an existing one stays as it was).
TEST(CliDecodeAndStats, BadInputFailsCleanly)
{
    QTemporaryDir dir;
    const QString empty = WriteFile(dir, "empty.bin", QByteArray());
    QByteArray noise;
    // A formula fills 5000 bytes, none of which form a frame with a good checksum.
    for (int i = 0; i < 5000; ++i)
        noise += char((i * 7919) % 251);
    const QString binary = WriteFile(dir, "noise.bin", noise);
    const QString good = WriteFile(dir, "good.bin", Bytes(EncodeFrame(CaptureFrame(0))));
    const QString existing = WriteFile(dir, "existing.csv", "keep me");
    // The second data line has 3 fields against the header's 4.
    const QString misfit = WriteFile(dir, "misfit.csv", Utf16("TIME,TK01_R,TK01_B,TK01_D\r\n0,1,2,3\r\n1,1,2\r\n"));
    const QString notData = WriteFile(dir, "notdata.csv", Utf16("hello,world\r\n"));

    struct Case
    {
        QStringList args;
        int exitCode;
        QString errFragment;
    };
    const Case cases[] = {
        {{"decode", dir.filePath("missing.bin"), "-o", existing}, 1, "missing.bin: cannot be opened"},
        {{"decode", empty, "-o", existing}, 1, "empty.bin: is empty"},
        {{"decode", binary, "-o", existing}, 1, "noise.bin: holds no frame with a good checksum"},
        {{"decode", good, "-o", dir.filePath("no/such/folder/x.csv")}, 1, "x.csv: cannot be written"},
        {{"decode", good, "-o", "/dev/full"}, 1, "/dev/full: cannot be written"},
        {{"decode", good}, 2, "-o FILE.csv is required"},
        {{"decode"}, 2, "missing argument"},
        {{"stats", dir.filePath("missing.csv")}, 1, "missing.csv: cannot be opened"},
        {{"stats", empty}, 1, "empty.bin:1: the first line has no TIME column"},
        {{"stats", binary}, 1, "noise.bin:1: the first line has no TIME column"},
        {{"stats", notData}, 1, "notdata.csv:1: the first line has no TIME column"},
        {{"stats", misfit}, 1, "misfit.csv: 1 data line(s) did not hold the header's 4 fields"},
        {{"stats", misfit, "extra"}, 2, "unexpected argument extra"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << Shown(run).toStdString();
        EXPECT_TRUE(run.err.contains(c.errFragment)) << run.err.toStdString();
        // Usage errors (exit 2) are expected on exactly two lines, and every other failure on
        // exactly one.
        EXPECT_EQ(run.ErrLines().size(), c.exitCode == 2 ? 2 : 1) << run.err.toStdString();
    }
    // Every decode case pointed -o at this file, and none of them may change it.
    EXPECT_EQ(ReadFile(existing), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no/such/folder/x.csv")));
    // The three .csv files are the ones this test wrote. The "*.csv*" pattern also catches any
    // name that merely starts with one of the targets.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.csv*"}, QDir::Files).size(), 3) << "no temporary files left";
}

namespace {

// kelvra-sim on a pseudo-terminal, as a user starts it.
class Simulator
{
public:
    explicit Simulator(const QStringList &options)
    {
        // KELVRA_BIN_DIR is a compile-time macro giving the folder of the built programs.
        m_process.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra-sim"), options);
        // The simulator's first output line is taken as its port. If it does not start or speak
        // within 30 s, the port stays empty, and the tests assert against that.
        if (m_process.waitForStarted(30000) && m_process.waitForReadyRead(30000))
            m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~Simulator()
    {
        // The simulator is asked to stop first, and killed only if it is still running after 10 s.
        // The second wait reaps it after a kill.
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    const QString &Port() const { return m_port; }

private:
    QProcess m_process;
    QString m_port;
};

} // namespace

// A few seconds of a live run from the simulator, then stats of the file:
// the channels, base values and noise are the ones the simulator was given.
TEST(CliRecord, LiveRunFromTheSimulatorAgreesWithWhatItSent)
{
    QTemporaryDir dir;
    Simulator sim({"--channels", "2,5,9", "--base", "1200,1500,1800", "--noise", "6", "--rate", "200",
                   "--bad-checksum-every", "25"});
    ASSERT_TRUE(sim.Port().startsWith("/dev/")) << sim.Port().toStdString();

    const QString csv = dir.filePath("live.csv");
    const CliRun run = RunCli({"record", "--port", sim.Port(), "--baud", "115200", "--seconds", "3", "-o", csv});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    // One status line containing " frames/s" is expected for each second of recording.
    EXPECT_TRUE(run.err.contains(" frames/s")) << "link health once a second\n" << run.err.toStdString();
    const QRegularExpressionMatch summary =
        QRegularExpression("record: \\d+ frames in .*; (\\d+) bad checksum\\(s\\)").match(run.ErrLines().last());
    ASSERT_TRUE(summary.hasMatch()) << run.err.toStdString();
    EXPECT_GT(summary.captured(1).toInt(), 0) << "every 25th frame is bad";

    const DataFile file = ReadDataFile(csv);
    EXPECT_EQ(file.channelNumbers, (std::vector<uint8_t>{2, 5, 9}));
    ASSERT_GT(file.sampleNumbers.size(), 50u);
    // Bad frames were sent, yet the numbers must still rise by exactly one, so dropped frames
    // leave no gap.
    for (size_t i = 1; i < file.sampleNumbers.size(); ++i)
        ASSERT_EQ(file.sampleNumbers[i], file.sampleNumbers[i - 1] + 1) << "no frame lost or doubled";

    const QJsonObject stats = StatsJson(csv);
    EXPECT_EQ(stats["frames"].toInt(), int(file.sampleNumbers.size()));
    const QJsonArray channels = stats["channels"].toArray();
    ASSERT_EQ(channels.size(), 3);
    const int bases[] = {1200, 1500, 1800};
    for (int c = 0; c < 3; ++c) {
        const QJsonObject ch = channels[c].toObject();
        SCOPED_TRACE(ch["name"].toString().toStdString());
        // Base is fixed per channel, so both its minimum and maximum equal the value given with
        // --base.
        EXPECT_EQ(ch["base"]["min"].toInt(), bases[c]);
        EXPECT_EQ(ch["base"]["max"].toInt(), bases[c]);
        // With --noise 6, current stays within base ± 6, so the peak-to-peak value can be at most
        // 12.
        EXPECT_GE(ch["current"]["min"].toInt(), bases[c] - 6);
        EXPECT_LE(ch["current"]["max"].toInt(), bases[c] + 6);
        EXPECT_LE(ch["noisePeakToPeak"].toInt(), 12);
        EXPECT_GT(ch["noisePeakToPeak"].toInt(), 0) << "noise was asked for";
    }
}

// --frames ends the run at exactly that many frames; stopping with a signal
// (as Ctrl+C does) keeps everything received; a port that goes away ends the
// run with a message and the frames so far.
TEST(CliRecord, FramesLimitInterruptAndVanishingPort)
{
    QTemporaryDir dir;
    {
        Simulator sim({"--channels", "1,4", "--rate", "300"});
        ASSERT_FALSE(sim.Port().isEmpty());
        const QString csv = dir.filePath("exact.csv");
        const CliRun run = RunCli({"record", "--port", sim.Port(), "--baud", "9600", "--frames", "200", "-o", csv});
        ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
        // --frames 200 must yield exactly 200 frames, neither fewer nor more.
        EXPECT_EQ(ReadDataFile(csv).sampleNumbers.size(), 200u);

        const QString stopped = dir.filePath("stopped.csv");
        // The process is started directly rather than through RunCli, so that it can be signalled
        // while it runs.
        QProcess record;
        record.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra-cli"),
                     {"record", "--port", sim.Port(), "--baud", "9600", "-o", stopped});
        ASSERT_TRUE(record.waitForStarted(30000));
        // Wait until frames are in the file, then interrupt.
        QByteArray err;
        // Waits in one-second steps until the first status line arrives. It also stops if the
        // process exits early, so the loop cannot hang on a dead process.
        while (!err.contains(" frames/s") && record.state() == QProcess::Running) {
            record.waitForReadyRead(1000);
            err += record.readAllStandardError();
        }
        ::kill(pid_t(record.processId()), SIGINT); // what Ctrl+C sends
        ASSERT_TRUE(record.waitForFinished(30000));
        // A normal exit with code 0 means the interrupt ended the run in an orderly way rather
        // than killing the process.
        EXPECT_EQ(record.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(record.exitCode(), 0);
        err += record.readAllStandardError();
        const DataFile file = ReadDataFile(stopped);
        EXPECT_GT(file.sampleNumbers.size(), 0u);
        // The count in the summary must equal the frames in the file, so nothing received before
        // the stop was lost.
        EXPECT_TRUE(err.contains(QStringLiteral("record: %1 frames in").arg(file.sampleNumbers.size()).toUtf8()))
            << err.toStdString();
    }
    {
        // --close-at makes the simulator close its port partway through the run.
        Simulator sim({"--channels", "6", "--rate", "200", "--close-at", "2"});
        ASSERT_FALSE(sim.Port().isEmpty());
        const QString csv = dir.filePath("vanished.csv");
        const CliRun run = RunCli({"record", "--port", sim.Port(), "--baud", "9600", "-o", csv});
        // A vanished port is a failure with exit 1, yet the frames received so far stay in the
        // file.
        EXPECT_EQ(run.exitCode, 1) << Shown(run).toStdString();
        EXPECT_TRUE(run.err.contains(sim.Port() + ": the port went away")) << run.err.toStdString();
        EXPECT_GT(ReadDataFile(csv).sampleNumbers.size(), 0u);
    }
    const CliRun missing = RunCli({"record", "--port", "/dev/no-such-port", "--baud", "9600", "-o", dir.filePath("x.csv")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("/dev/no-such-port: no such port")) << missing.err.toStdString();
    // An unopenable port must not leave an output file behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.csv")));
}

TEST(CliRecord, BadUsage)
{
    // The cases are: no --port; a baud rate that is not a number; an unknown --power option;
    // --seconds and --frames together; a fractional frame count; and a negative number of seconds.
    const QStringList cases[] = {
        {"record", "--baud", "9600", "-o", "x.csv"},
        {"record", "--port", "/dev/null", "--baud", "fast", "-o", "x.csv"},
        {"record", "--port", "/dev/null", "--baud", "9600", "--power", "12", "-o", "x.csv"},
        {"record", "--port", "/dev/null", "--baud", "9600", "--seconds", "1", "--frames", "5", "-o", "x.csv"},
        {"record", "--port", "/dev/null", "--baud", "9600", "--frames", "2.5", "-o", "x.csv"},
        {"record", "--port", "/dev/null", "--baud", "9600", "--seconds", "-1", "-o", "x.csv"},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 2) << Shown(run).toStdString();
        // Every usage error must start with the command's prefix and exit with 2.
        EXPECT_TRUE(run.err.startsWith("kelvra-cli record: ")) << run.err.toStdString();
    }
}

TEST(CliStats, LinesWithoutTheHeadersFieldsAreCountedButLeftOutOfTheFigures)
{
    QTemporaryDir dir;
    // Two sound frames around a cut line and a line with an extra field, whose
    // values would stretch every figure.
    // Fields per channel: base, current, difference.
    const QString path = WriteFile(dir, "cut.csv", Utf16("TIME,TK01_B,TK01_R,TK01_D\r\n"
                                                         "0,100,110,10\r\n"
                                                         "1,9000,9000\r\n"
                                                         "2,5,5,-900,77\r\n"
                                                         "3,104,112,8\r\n"));
    const CliRun run = RunCli({"stats", path, "--json"});
    // Misfit lines make stats exit with 1, but the JSON is still printed and is checked below.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("2 data line(s) did not hold the header's 4 fields")) << run.err.toStdString();
    const QJsonObject stats = QJsonDocument::fromJson(run.out.toUtf8()).object();
    // The frame total counts all 4 data lines, while the channel's own count keeps only the 2
    // sound ones.
    EXPECT_EQ(stats["frames"].toInt(), 4);
    EXPECT_EQ(stats["misfitLines"].toInt(), 2);
    const QJsonObject tk01 = stats["channels"].toArray().at(0).toObject();
    EXPECT_EQ(tk01["frames"].toInt(), 2);
    const QJsonObject current = tk01["current"].toObject(), base = tk01["base"].toObject(),
                      difference = tk01["difference"].toObject();
    EXPECT_EQ(base["min"].toInt(), 100);
    EXPECT_EQ(base["max"].toInt(), 104);
    EXPECT_EQ(current["max"].toInt(), 112);
    EXPECT_EQ(difference["min"].toInt(), 8);
    // The mean is (10 + 8) / 2 = 9. Had the misfit line been used, its -900 would have pulled the
    // minimum and the mean far down.
    EXPECT_DOUBLE_EQ(difference["mean"].toDouble(), 9.0);
    EXPECT_EQ(tk01["noisePeakToPeak"].toInt(), 2);
    EXPECT_EQ(tk01["noiseWindowStart"].toInt(), 0);
}

// Every file kelvra-cli reads: what is no file to read whole is refused at
// once, with the file and the reason, exit status 1.
TEST(CliUserFiles, InputsThatAreNoFileAreRefusedAtOnce)
{
    for (const HostileCase &c : HostileCases()) {
        QTemporaryDir dir;
        // Copies the bundled configuration, so export finds its data folder; the template beside
        // it is the file made hostile.
        WriteFile(dir, "data/QZK2316.cfg", ReadFile(BundledProgramFolder() + "/Data/QZK2316.cfg"));
        struct Place
        {
            QString path;
            QStringList args;
            // A null value means the over-bound case expects the case's own reason, as for any
            // other kind.
            const char *overBound; // what a large file gets where no bound holds
        };
        const QString out = dir.filePath("out");
        const QString templ = dir.filePath("data/QZK2316_TOUCH_LIB_CFG.H");
        const Place places[] = {
            {dir.filePath("in.csv"), {"stats", dir.filePath("in.csv")}, "the first line has no TIME column"},
            {dir.filePath("in.bin"), {"decode", dir.filePath("in.bin"), "-o", out}, "holds no frame"},
            {templ, {"export", "QZK2316", "--data", dir.filePath("data"), "--lang", "c", "-o", out}, nullptr},
        };
        for (const Place &place : places) {
            SCOPED_TRACE(place.args.first().toStdString() + " x " + c.name);
            // The header line is the content given to the hostile file wherever the case writes
            // content.
            ASSERT_TRUE(MakeHostile(c.kind, place.path, "TIME,TK01_R,TK01_B,TK01_D\n"));
            const CliRun run = RunCli(place.args, 60000, DropFileOverrideForChild);
            EXPECT_EQ(run.exitCode, 1) << Shown(run).toStdString();
            // For an over-bound file, stats and decode are expected to fail on the content, with
            // their own messages. Export, and every other kind of case, must report the case's
            // reason.
            const bool streamed = c.kind == HostileKind::OverBound && place.overBound;
            const QString expected = QFileInfo(place.path).fileName();
            EXPECT_TRUE(run.err.contains(expected)) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(streamed ? place.overBound : c.reason)) << run.err.toStdString();
            // No failing place may create the output path.
            EXPECT_FALSE(QFileInfo::exists(out));
        }
    }
}

// Every file kelvra-cli writes, onto a full disk, into a folder the user may
// not write (the file itself writable), onto a device and onto a named pipe:
// the old content stays, the reason is said, exit status 1. With room on the
// disk, the file in the locked folder is written in place, and that is said.
TEST(CliUserFiles, OutputsKeepTheOldFileOrSayWhy)
{
    // A 1 MiB file system is used, so it can be filled.
    FullFileSystem disk(1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    QTemporaryDir dir;
    const QString raw = WriteFile(dir, "good.bin", Bytes(EncodeFrame(CaptureFrame(0))));
    Simulator sim({"--channels", "1,4", "--rate", "300"});
    ASSERT_FALSE(sim.Port().isEmpty());
    // Each command ends with -o, and the target is appended for each run.
    const QStringList commands[] = {
        // --force: the old content is no header, and replacing it is what is tried here.
        {"export", "QZK2316", "--data", BundledProgramFolder() + "/Data", "--force", "-o"},
        {"decode", raw, "-o"},
        {"record", "--port", sim.Port(), "--baud", "9600", "--frames", "50", "-o"},
    };
    const QByteArray old = "earlier content\r\n";
    const QString roomy = dir.filePath("locked");
    QDir().mkpath(roomy);
    QDir().mkpath(disk.filePath("locked"));
    QStringList fullTargets, lockedTargets, roomyTargets;
    // Each command gets three targets holding the old content: one on the disk, one in the disk's
    // locked folder, and one in the roomy locked folder under the temporary folder.
    for (int i = 0; i < 3; ++i) {
        fullTargets << disk.filePath(QStringLiteral("full%1").arg(i));
        lockedTargets << disk.filePath(QStringLiteral("locked/f%1").arg(i));
        roomyTargets << WriteFile(dir, QStringLiteral("locked/f%1").arg(i), old);
        for (const QString &t : {fullTargets.last(), lockedTargets.last()}) {
            QFile f(t);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
    }
    for (const QString &folder : {roomy, disk.filePath("locked")})
        ::chmod(QFile::encodeName(folder).constData(), 0555);
    for (const QString &t : lockedTargets + roomyTargets)
        ::chmod(QFile::encodeName(t).constData(), 0666);
    disk.Fill();
    const QString pipe = dir.filePath("pipe");
    ASSERT_TRUE(MakeHostile(HostileKind::NamedPipe, pipe));

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(commands[i].first().toStdString());
        struct Case
        {
            QString target;
            const char *reason;
        };
        // A plain target on the full disk reports the system's wording, while one in the locked
        // folder there must say "the disk is full".
        const Case cases[] = {
            {fullTargets[i], "No space left on device"},
            {lockedTargets[i], "the disk is full"},
            {"/dev/null", "is a device"},
            {pipe, "is a named pipe"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.target.toStdString());
            const CliRun run = RunCli(commands[i] + QStringList{c.target}, 60000, DropFileOverrideForChild);
            EXPECT_EQ(run.exitCode, 1) << Shown(run).toStdString();
            EXPECT_TRUE(run.err.contains(c.target + ": cannot be written: ")) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
            // A device or a pipe has no content to compare.
            if (!c.target.startsWith("/dev") && c.target != pipe)
                EXPECT_EQ(ReadFile(c.target), old);
        }
        // In the roomy locked folder nothing can be created beside the target, so the file must be
        // rewritten in place, and stderr must say so.
        const CliRun inPlace = RunCli(commands[i] + QStringList{roomyTargets[i]}, 60000, DropFileOverrideForChild);
        EXPECT_EQ(inPlace.exitCode, 0) << Shown(inPlace).toStdString();
        EXPECT_TRUE(inPlace.err.contains(roomyTargets[i] + ": written in place")) << inPlace.err.toStdString();
        EXPECT_NE(ReadFile(roomyTargets[i]), old);
    }
    ::chmod(QFile::encodeName(roomy).constData(), 0755);
    ::chmod(QFile::encodeName(disk.filePath("locked")).constData(), 0755);
    // No scratch file may remain on the full disk after any of the failed writes.
    EXPECT_EQ(QDir(disk.path()).entryList({ScratchFileGlob()}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(roomy).entryList(QDir::Files | QDir::Hidden).size(), 3) << "nothing left beside the files";
}
