// The journal of live runs: written beside a live run against the simulator,
// read back through the parser, cut, garbled, over budget and on a full disk.

#include "RecordingSink.h"

#include "DeviceSimulator.h"
#include "FrameEncoder.h"
#include "acquisition/DebugSettings.h"
#include "acquisition/FrameParser.h"
#include "device/LiveRun.h"
#include "acquisition/ReplayJournal.h"
#include "acquisition/RunJournal.h"
#include "acquisition/RunJournalFolder.h"
#include "acquisition/RunJournalReader.h"
#include "acquisition/RunJournalRecent.h"
#include "acquisition/RunJournalText.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kLongWaitMs = 20000;

struct Page
{
    std::unique_ptr<SampleSet> set = std::make_unique<SampleSet>();
    RunFlags flags;
    RecordingSink sink;
};

RunJournalOptions OptionsFor(const QString &folder, qint64 budgetBytes = qint64(2048) << 20)
{
    RunJournalOptions options;
    options.folder = folder;
    options.budgetBytes = budgetBytes;
    options.header.powerChoice = 2;
    options.header.version = QStringLiteral("test");
    return options;
}

// Reads the journal back through a fresh parser, as a reopened run is.
struct Reopened
{
    std::vector<DeliveredFrame> frames;
    std::vector<uint8_t> channels;
    JournalReplayResult result;
    QString openProblem;
};
Reopened Reopen(const QString &path)
{
    Reopened out;
    RunJournalReader reader;
    if (!reader.Open(path, &out.openProblem))
        return out;
    Page page;
    FrameParser parser(*page.set, page.flags, page.sink);
    out.result = ReplayJournal(reader, parser);
    out.frames = page.sink.Frames();
    out.channels = page.sink.channels;
    return out;
}

void ExpectSameFrames(const std::vector<DeliveredFrame> &got, const std::vector<DeliveredFrame> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].sampleNumber, want[i].sampleNumber) << "frame " << i;
        ASSERT_EQ(got[i].base, want[i].base) << "frame " << i;
        ASSERT_EQ(got[i].current, want[i].current) << "frame " << i;
        ASSERT_EQ(got[i].difference, want[i].difference) << "frame " << i;
    }
}

struct LiveResult
{
    std::vector<DeliveredFrame> delivered;
    QString journalPath;
    RunJournal::State state = RunJournal::State::Off;
    QString stopReason;
    bool ok = false;
};

// A live run against the simulator with a journal, until the table has
// `frames` frames, the last frame sent arrived, and the run was stopped.
LiveResult RunLive(const SimulatorConfig &config, const RunJournalOptions &options, int frames,
                   const std::function<void(const LiveRun &)> &during = {})
{
    LiveResult out;
    DeviceSimulator simulator(config);
    if (!simulator.Open())
        return out;
    simulator.Start();
    const QString port = QString::fromStdString(simulator.PortPath());
    Page page;
    FrameParser parser(*page.set, page.flags, page.sink);
    LiveRun run;
    run.SetJournalOptions(options);
    QSignalSpy finished(&run, &LiveRun::finished);
    if (!run.Start(port, 2000000, simulator.FrameLength(), parser))
        return out;
    if (!QTest::qWaitFor([&] { return int(page.sink.Frames().size()) >= frames; }, kLongWaitMs))
        return out;
    if (during)
        during(run);
    simulator.Stop();
    // Until nothing more comes: the last good frame sent need not arrive, as
    // a cut frame just before it is skipped by its length and takes its bytes.
    size_t count = 0;
    QElapsedTimer still;
    still.start();
    const bool arrived = QTest::qWaitFor(
        [&] {
            if (const size_t now = page.sink.Frames().size(); now != count) {
                count = now;
                still.restart();
            }
            return still.elapsed() > 1000;
        },
        kLongWaitMs);
    run.RequestStop();
    if (!arrived || !QTest::qWaitFor([&] { return finished.size() == 1; }, kLongWaitMs))
        return out;
    out.delivered = page.sink.Frames();
    out.journalPath = run.Journal() ? run.Journal()->Path() : QString();
    out.state = run.Journal() ? run.Journal()->CurrentState() : RunJournal::State::Off;
    out.stopReason = run.Journal() ? run.Journal()->StopReason() : QString();
    out.ok = true;
    return out;
}

const std::vector<uint8_t> kAllChannels{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

struct StreamCase
{
    const char *name;
    std::vector<uint8_t> slotTable;
    int frameType;
    int paceBaud;
    double frameRate;
    int frames;
    int badChecksumEvery;
    int garbageEvery;
    int cutEvery;
};

class JournalOfALiveRun : public ::testing::TestWithParam<StreamCase>
{
};

} // namespace

TEST_P(JournalOfALiveRun, ReopensToExactlyTheFramesTheLiveRunDelivered)
{
    const StreamCase c = GetParam();
    QTemporaryDir dir;
    SimulatorConfig config;
    config.slotTable = c.slotTable;
    config.frameType = c.frameType;
    config.noise = 300;
    config.baseValues = {1000, 2000, 3000};
    config.baudRate = c.paceBaud;
    config.framesPerSecond = c.frameRate;
    config.badChecksumEvery = c.badChecksumEvery;
    config.garbageEvery = c.garbageEvery;
    config.cutEvery = c.cutEvery;
    const LiveResult live = RunLive(config, OptionsFor(dir.path()), c.frames);
    ASSERT_TRUE(live.ok);
    ASSERT_EQ(live.state, RunJournal::State::Writing) << live.stopReason.toStdString();
    EXPECT_EQ(QFileInfo(live.journalPath).dir().absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_TRUE(QFileInfo(live.journalPath).fileName().contains(QRegularExpression(
        R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\dZ\.kelvra-run$)")));

    const Reopened again = Reopen(live.journalPath);
    ASSERT_TRUE(again.openProblem.isEmpty()) << again.openProblem.toStdString();
    EXPECT_FALSE(again.result.damaged) << again.result.damage.toStdString();
    EXPECT_EQ(again.channels, c.slotTable);
    ExpectSameFrames(again.frames, live.delivered);

    const RunJournalSummary summary = SummarizeRunJournal(live.journalPath);
    EXPECT_TRUE(summary.ended);
    EXPECT_FALSE(summary.damaged);
    EXPECT_EQ(summary.last.frames, live.delivered.size());
    EXPECT_EQ(summary.last.linkBytes, again.result.linkBytes);
    EXPECT_EQ(summary.header.baudRate, 2000000);
    EXPECT_EQ(summary.header.powerChoice, 2);
    EXPECT_EQ(summary.header.version, "test");
    EXPECT_TRUE(summary.header.port.startsWith("/dev/pts/"));
    EXPECT_LE(qAbs(summary.header.started.secsTo(QDateTime::currentDateTimeUtc())), 120);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, JournalOfALiveRun,
    ::testing::Values(
        // 240-byte frames at the fastest rate: reads hold more than 128 frames,
        // so frames are carried from read to read.
        StreamCase{"ThirtyTwoChannelsFast", kAllChannels, 3, 2000000, 0, 3000, 0, 0, 0},
        // Faults: bad checksums skipped by their length, garbage, frames cut halfway.
        StreamCase{"FaultyStream", {3, 8, 12}, 2, 115200, 0, 300, 7, 5, 11}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// A journal written by hand: `records` reads of `perRecord` whole frames each
// (3 channels), with the values telling the frames apart.
struct HandJournal
{
    QString path;
    std::vector<qint64> recordStarts; // file offset of each data record
    int perRecord = 0;
};
HandJournal WriteHandJournal(const QString &folder, int records, int perRecord)
{
    HandJournal out;
    out.perRecord = perRecord;
    RunJournal journal(OptionsFor(folder));
    journal.Open();
    int n = 0;
    for (int r = 0; r < records; ++r) {
        std::vector<uint8_t> bytes;
        for (int f = 0; f < perRecord; ++f, ++n) {
            FrameSpec spec;
            spec.slotMask = 0x7;
            spec.slotTable = {3, 8, 12};
            spec.base = {uint16_t(1000 + n), 2000, 3000};
            spec.current = {uint16_t(1100 + n), 2010, 3020};
            spec.thresholds = {50, 50, 50};
            const auto frame = EncodeFrame(spec);
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        out.recordStarts.push_back(journal.FileBytes());
        journal.Append(bytes.data(), int(bytes.size()));
    }
    journal.Close(0, uint64_t(n));
    out.path = journal.Path();
    return out;
}

void Patch(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(DamagedJournal, ReopensUpToTheDamageAndSaysWhereItStopped)
{
    // Ten reads of 20 frames; the damage is always in the seventh read, so
    // the first six (120 frames) come back and reading stops where it starts.
    struct Case
    {
        const char *name;
        std::function<void(const HandJournal &)> damage;
        const char *says;
        bool summarySees = true; // a list skips the link bytes unchecked
    };
    const Case cases[] = {
        {"cut inside a read",
         [](const HandJournal &j) { QFile::resize(j.path, j.recordStarts[6] + 100); }, "cut short"},
        {"cut inside a record's head",
         [](const HandJournal &j) { QFile::resize(j.path, j.recordStarts[6] + 5); }, "cut short"},
        {"garbage over a record's head",
         [](const HandJournal &j) { Patch(j.path, j.recordStarts[6], QByteArray("\x13\x37garbage!!!!", 12)); },
         "not a record"},
        {"a length past any read",
         [](const HandJournal &j) { Patch(j.path, j.recordStarts[6] + 4, QByteArray("\xff\xff\xff\x7f", 4)); },
         "not a record"},
        {"one byte of the link bytes changed",
         [](const HandJournal &j) { Patch(j.path, j.recordStarts[6] + 12 + 40, QByteArray("\x00", 1)); },
         "check sum", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const HandJournal journal = WriteHandJournal(dir.path(), 10, 20);
        const Reopened whole = Reopen(journal.path);
        ASSERT_EQ(whole.frames.size(), 200u);
        c.damage(journal);

        const Reopened cut = Reopen(journal.path);
        EXPECT_TRUE(cut.result.damaged);
        EXPECT_TRUE(cut.result.damage.contains(c.says)) << cut.result.damage.toStdString();
        EXPECT_EQ(cut.result.stoppedAt, journal.recordStarts[6]);
        ExpectSameFrames(cut.frames, std::vector<DeliveredFrame>(whole.frames.begin(), whole.frames.begin() + 120));

        const RunJournalSummary summary = SummarizeRunJournal(journal.path);
        EXPECT_EQ(summary.damaged, c.summarySees);
        EXPECT_EQ(summary.ended, !c.summarySees);
    }
}

TEST(DamagedJournal, AFileThatIsNoJournalOrWhoseHeaderIsCutIsRefused)
{
    QTemporaryDir dir;
    const QString csv = WriteFile(dir, "run.kelvra-run", QByteArray("T\0I\0M\0E\0", 8));
    const QString cutHeader = WriteFile(dir, "cut.kelvra-run", "KELVRA-RUN 1\nstarted=2026-12-16T14:03:27.000Z\npo");
    RunJournalReader reader;
    QString reason;
    EXPECT_FALSE(reader.Open(csv, &reason));
    EXPECT_EQ(reason, "is not a run journal");
    EXPECT_FALSE(reader.Open(cutHeader, &reason));
    EXPECT_TRUE(reason.contains("header")) << reason.toStdString();
    EXPECT_FALSE(reader.Open(dir.filePath("missing.kelvra-run"), &reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST(JournalReplay, BytesCarriedWhenThePortWasLostAreDroppedAsTheLiveRunDroppedThem)
{
    FrameSpec spec;
    spec.frameType = 1;
    spec.slotMask = 0x3;
    spec.slotTable = {1, 2};
    spec.base = {500, 600};
    spec.current = {510, 590};
    const auto frame = EncodeFrame(spec);
    QTemporaryDir dir;
    RunJournal journal(OptionsFor(dir.path()));
    journal.Open();
    journal.Append(frame.data(), int(frame.size()));
    journal.Append(frame.data(), int(frame.size()) / 2); // the port went away mid-frame
    journal.LinkLost();
    journal.Append(frame.data() + frame.size() / 2, int(frame.size() - frame.size() / 2));
    journal.Append(frame.data(), int(frame.size()));
    journal.Close(0, 2);

    const Reopened again = Reopen(journal.Path());
    EXPECT_FALSE(again.result.damaged);
    ASSERT_EQ(again.frames.size(), 2u) << "the cut frame's halves never join";
    EXPECT_EQ(again.frames[1].sampleNumber, 1u);
    EXPECT_EQ(again.frames[1].base, (std::vector<uint16_t>{500, 600}));
}

namespace {

// A journal as another run left it: its header (start in UTC) and `bytes` of records' room.
QString WriteOldJournal(const QTemporaryDir &dir, const QString &name, const char *startedUtc, int bytes)
{
    QByteArray content = QByteArray("KELVRA-RUN 1\nstarted=") + startedUtc + "\nport=/dev/ttyUSB0\nbaud=115200\n\n";
    content += QByteArray(bytes - int(content.size()), 'x');
    return WriteFile(dir, name + ".kelvra-run", content);
}

} // namespace

// The oldest go first, by the start in their headers: names made from a
// local time say nothing once the zone changed or an hour repeated.
TEST(JournalBudget, DeletesTheOldestRunsByTheirStartAndNeverTheOneBeingWritten)
{
    QTemporaryDir dir;
    const int old = 400 * 1024;
    // Named in local time before a move of six hours east: the names sort
    // the other way round from the starts.
    const QString oldest = WriteOldJournal(dir, "2026-01-01_09-00-01", "2026-01-01T01:00:01.000Z", old);
    const QString second = WriteOldJournal(dir, "2026-01-01_03-30-00", "2026-01-01T03:30:00.000Z", old);
    // The repeated hour at the end of daylight saving: the later run has the earlier name.
    const QString third = WriteOldJournal(dir, "2026-01-01_02-30-00", "2026-01-01T03:30:00.500Z", old);
    const QString other = WriteFile(dir, "notes.txt", QByteArray(old, 'x')); // never counted nor deleted
    const QString fake = WriteFile(dir, "fake.kelvra-run", QByteArray(old, 'x')); // named so, but no journal

    RunJournal journal(OptionsFor(dir.path(), 1 << 20));
    journal.Open();
    EXPECT_FALSE(QFile::exists(oldest)) << "three old runs already pass the budget";
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(third));

    const std::vector<uint8_t> bytes(60000, 0x11);
    for (int i = 0; i < 5; ++i)
        journal.Append(bytes.data(), int(bytes.size()));
    QTest::qWait(1100);
    journal.Tick(300000, 0);
    EXPECT_FALSE(QFile::exists(second)) << "the oldest left goes when the run grows past the budget";
    EXPECT_TRUE(QFile::exists(third)) << "started half a second later, whatever its name";
    EXPECT_EQ(journal.CurrentState(), RunJournal::State::Writing);

    for (int i = 0; i < 14; ++i)
        journal.Append(bytes.data(), int(bytes.size()));
    QTest::qWait(1100);
    journal.Tick(1140000, 0);
    EXPECT_FALSE(QFile::exists(third));
    EXPECT_TRUE(QFile::exists(journal.Path())) << "the run being written is never deleted";
    EXPECT_EQ(journal.CurrentState(), RunJournal::State::Stopped) << "alone past the budget, it stops growing";
    EXPECT_TRUE(journal.StopReason().contains("上限")) << journal.StopReason().toStdString();
    const qint64 size = QFileInfo(journal.Path()).size();
    journal.Append(bytes.data(), int(bytes.size()));
    EXPECT_EQ(QFileInfo(journal.Path()).size(), size);
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(fake));
    EXPECT_FALSE(Reopen(journal.Path()).result.damaged) << "stopped between records";
}

// Two windows: the second one's budget must not delete the journal the first
// is writing (locked as long as it is open), and a journal that cannot go
// stops the new one with the reason instead of letting the folder grow.
TEST(JournalBudget, AJournalBeingWrittenElsewhereOrUndeletableIsKeptAndSaid)
{
    QTemporaryDir dir;
    RunJournal first(OptionsFor(dir.path()));
    first.Open();
    ASSERT_EQ(first.CurrentState(), RunJournal::State::Writing);
    const std::vector<uint8_t> bytes(60000, 0x22);
    for (int i = 0; i < 10; ++i)
        first.Append(bytes.data(), int(bytes.size()));
    first.Tick(600000, 0);
    QTest::qWait(300);
    first.Tick(600000, 0);
    ASSERT_GT(QFileInfo(first.Path()).size(), 500000);

    RunJournal second(OptionsFor(dir.path(), 512 * 1024));
    second.Open();
    EXPECT_TRUE(QFile::exists(first.Path())) << "another run's journal is never deleted";
    EXPECT_EQ(first.CurrentState(), RunJournal::State::Writing);
    EXPECT_EQ(second.CurrentState(), RunJournal::State::Stopped);
    const QString firstName = QFileInfo(first.Path()).completeBaseName();
    EXPECT_TRUE(second.StopReason().contains("上限") && second.StopReason().contains(firstName)
                && second.StopReason().contains("is being written by a live run"))
        << second.StopReason().toStdString();
    first.Close(600000, 0);

    // Once the first run ended, its journal may go (the new run may take its
    // name, when it starts in the same second: only the new run is left).
    RunJournalReader firstReader;
    ASSERT_TRUE(firstReader.Open(first.Path()));
    const QDateTime firstStart = firstReader.Header().started;
    RunJournal third(OptionsFor(dir.path(), 512 * 1024));
    third.Open();
    EXPECT_EQ(third.CurrentState(), RunJournal::State::Writing);
    const QList<RunJournalFile> left = ListRunJournals(dir.path());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].path, third.Path());
    EXPECT_NE(left[0].started, firstStart);
    third.Close(0, 0);
}

// The one way a journal is deleted refuses everything that is not a journal
// by its header, inside the runs folder, and not being written.
TEST(JournalFolder, DeletesOnlyAJournalInTheFolderThatNoRunWrites)
{
    QTemporaryDir home, elsewhere;
    const QString folder = home.filePath("runs");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString journal = WriteOldJournal(home, "runs/2026-01-01_00-00-01Z", "2026-01-01T00:00:01.000Z", 1000);
    const QString outside = WriteOldJournal(elsewhere, "2026-01-01_00-00-02Z", "2026-01-01T00:00:02.000Z", 1000);
    const QString notes = WriteFile(home, "runs/notes.txt", "my notes\n");
    const QString named = WriteFile(home, "runs/named.kelvra-run", "TIME,TK01_R\r\n");
    const QString link = folder + "/link.kelvra-run";
    ASSERT_TRUE(QFile::link(outside, link));
    RunJournal writing(OptionsFor(folder));
    writing.Open();
    ASSERT_EQ(writing.CurrentState(), RunJournal::State::Writing);

    const struct
    {
        QString path;
        const char *says;
    } refused[] = {
        {notes, "is not a run journal"},
        {named, "is not a run journal"},
        {outside, "is not in the runs folder"},
        {link, "link"},
        {writing.Path(), "is being written by a live run"},
    };
    for (const auto &c : refused) {
        const QByteArray before = ReadFile(c.path);
        QString reason;
        EXPECT_FALSE(DeleteRunJournal(folder, c.path, &reason)) << c.path.toStdString();
        EXPECT_TRUE(reason.contains(c.says)) << c.path.toStdString() << ": " << reason.toStdString();
        EXPECT_TRUE(QFileInfo::exists(c.path)) << c.path.toStdString();
        EXPECT_EQ(ReadFile(c.path), before) << c.path.toStdString();
        // Found by name or path: the same refusals.
        reason.clear();
        EXPECT_EQ(FindRunJournal(folder, c.path, &reason), c.path == writing.Path() ? c.path : QString());
    }
    EXPECT_TRUE(QFile::exists(outside)) << "the link's target is untouched";
    QString reason;
    EXPECT_EQ(FindRunJournal(folder, "2026-01-01_00-00-01Z", &reason), journal) << reason.toStdString();
    EXPECT_TRUE(DeleteRunJournal(folder, journal, &reason)) << reason.toStdString();
    EXPECT_FALSE(QFile::exists(journal));
    writing.Close(0, 0);
    EXPECT_TRUE(DeleteRunJournal(folder, writing.Path(), &reason)) << "no longer written: " << reason.toStdString();
}

// Journals are named by their UTC start, whatever the zone, and two runs
// starting in the same second never share a file, even when the name was
// taken between looking and creating.
TEST(JournalFolder, NamesByUtcAndNeverSharesAFile)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QTemporaryDir dir;
    const QDateTime start = QDateTime::fromString("2026-03-08T01:30:00.250Z", Qt::ISODateWithMs);
    EXPECT_EQ(RunJournalName(start), "2026-03-08_01-30-00Z");
    EXPECT_EQ(RunJournalName(start.toLocalTime(), 3), "2026-03-08_01-30-00Z_3");

    WriteFile(dir, "2026-03-08_01-30-00Z.kelvra-run", "someone else's\n");
    QFile a, b;
    QString pathA, pathB, reason;
    ASSERT_TRUE(CreateRunJournalFile(dir.path(), start, a, &pathA, &reason)) << reason.toStdString();
    ASSERT_TRUE(CreateRunJournalFile(dir.path(), start, b, &pathB, &reason)) << reason.toStdString();
    EXPECT_EQ(QFileInfo(pathA).fileName(), "2026-03-08_01-30-00Z_2.kelvra-run");
    EXPECT_EQ(QFileInfo(pathB).fileName(), "2026-03-08_01-30-00Z_3.kelvra-run");
    EXPECT_EQ(ReadFile(dir.filePath("2026-03-08_01-30-00Z.kelvra-run")), "someone else's\n");

    RunJournal journal(OptionsFor(dir.path()));
    journal.Open();
    RunJournalReader reader;
    ASSERT_TRUE(reader.Open(journal.Path()));
    EXPECT_EQ(QFileInfo(journal.Path()).completeBaseName().left(20), RunJournalName(reader.Header().started))
        << "the name is the header's start, in UTC";
    journal.Close(0, 0);
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

namespace {

// Bytes this process has read through system calls so far.
qint64 BytesReadSoFar()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// "最近的运行" lists a run from its header and the tail of its file: a long
// journal of tiny reads costs as much as a short one, and gives what reading
// every record gives. A tail without an index entry leaves the facts unknown,
// to be read in the background.
TEST(RecentRunSummary, ComesFromTheTailWithTheFactsOfAFullRead)
{
    QTemporaryDir dir;
    RunJournal journal(OptionsFor(dir.path()));
    journal.Open();
    const uint8_t byte = 0x5A;
    uint64_t linkBytes = 0;
    // About 13 MB of one-byte reads, an index entry every 250,000.
    for (int i = 0; i < 1000000; ++i) {
        journal.Append(&byte, 1);
        ++linkBytes;
        if (i % 250000 == 249999) {
            QTest::qWait(1001); // an index entry is due once a second
            journal.Tick(linkBytes, linkBytes / 10);
        }
    }
    journal.Close(linkBytes, linkBytes / 10);
    const QString path = journal.Path();
    ASSERT_GT(QFileInfo(path).size(), 12 * 1000 * 1000);

    const RunJournalSummary full = SummarizeRunJournal(path);
    const qint64 before = BytesReadSoFar();
    const RunJournalSummary quick = QuickSummarizeRunJournal(path);
    const qint64 read = BytesReadSoFar() - before;
    ASSERT_TRUE(quick.known);
    EXPECT_LT(read, kQuickTailBytes + 64 * 1024) << "the header and the tail only";
    EXPECT_TRUE(quick.ended && full.ended);
    EXPECT_EQ(quick.last.frames, full.last.frames);
    EXPECT_EQ(quick.last.linkBytes, linkBytes);
    EXPECT_EQ(quick.last.elapsedMs, full.last.elapsedMs);
    EXPECT_FALSE(quick.damaged);

    // Cut inside the last record, as a crash leaves it: the index before it, and the cut.
    QFile::resize(path, QFileInfo(path).size() - 5);
    const RunJournalSummary cutFull = SummarizeRunJournal(path);
    const RunJournalSummary cutQuick = QuickSummarizeRunJournal(path);
    EXPECT_TRUE(cutQuick.known && cutQuick.damaged && cutFull.damaged);
    EXPECT_EQ(cutQuick.last.frames, cutFull.last.frames);
    EXPECT_EQ(cutQuick.problem, cutFull.problem);

    // More than the tail of reads after the last index entry: not known cheaply.
    RunJournal quiet(OptionsFor(dir.path()));
    quiet.Open();
    const std::vector<uint8_t> block(60000, 0x33);
    QTest::qWait(1001);
    quiet.Tick(0, 0);
    for (int i = 0; i < 30; ++i)
        quiet.Append(block.data(), int(block.size()));
    quiet.LinkLost(); // handed to the writer; no index entry since
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(quiet.Path()).size() == quiet.FileBytes(); }, 5000));
    const RunJournalSummary unknown = QuickSummarizeRunJournal(quiet.Path());
    EXPECT_FALSE(unknown.known);
    const QString caption = RecentRunCaption(unknown);
    EXPECT_TRUE(caption.contains("  ?  ") && caption.endsWith("? 帧")) << caption.toStdString();

    RunJournalRecent recent;
    QSignalSpy summarized(&recent, &RunJournalRecent::summarized);
    const QList<RunJournalSummary> listed = recent.List(dir.path());
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].path, quiet.Path()) << "newest first";
    EXPECT_FALSE(listed[0].known);
    ASSERT_TRUE(summarized.wait(20000)) << "read whole in the background";
    const auto whole = summarized.first().at(0).value<RunJournalSummary>();
    EXPECT_TRUE(whole.known);
    EXPECT_EQ(whole.path, quiet.Path());
    EXPECT_EQ(whole.last.elapsedMs, SummarizeRunJournal(quiet.Path()).last.elapsedMs);
    const QList<RunJournalSummary> again = recent.List(dir.path());
    EXPECT_TRUE(again[0].known) << "kept for the next look";
    quiet.Close(0, 0);
}

TEST(JournalWriter, WhatWasReadIsOnDiskWithinAQuarterOfASecondWithoutAnEnd)
{
    // What a crash leaves: no end entry, only what the writer had written.
    QTemporaryDir dir;
    RunJournal journal(OptionsFor(dir.path()));
    journal.Open();
    const std::vector<uint8_t> read(4000, 0x42);
    journal.Append(read.data(), int(read.size()));
    journal.Tick(4000, 0);
    QTest::qWait(300);
    journal.Tick(4000, 0);
    // Written by the journal's own thread a moment after the hand-over.
    auto onDisk = [&] { return QFileInfo(journal.Path()).size() == journal.FileBytes(); };
    EXPECT_TRUE(QTest::qWaitFor(onDisk, 200)) << QFileInfo(journal.Path()).size() << " of " << journal.FileBytes();

    // 64 KiB waiting go out at once, whatever the time.
    for (int i = 0; i < 17; ++i)
        journal.Append(read.data(), int(read.size()));
    EXPECT_TRUE(QTest::qWaitFor(onDisk, 200)) << QFileInfo(journal.Path()).size() << " of " << journal.FileBytes();

    RunJournalReader reader;
    ASSERT_TRUE(reader.Open(journal.Path()));
    int reads = 0;
    RunJournalReader::Next next;
    while ((next = reader.ReadNext()) == RunJournalReader::Next::Data)
        ++reads;
    EXPECT_EQ(next, RunJournalReader::Next::Finished) << "every record whole, none damaged";
    EXPECT_EQ(reads, 18);
}

TEST(JournalFormat, RecordChecksumIsTheCommonCrc32WhereverTheBytesAreSplit)
{
    // Another tool checking a journal computes the same check sums.
    const QByteArray check("123456789");
    EXPECT_EQ(RunJournalFormat::Crc32(check.constData(), size_t(check.size())), 0xCBF43926u);
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.append(char(i * 37 + i / 7));
    uint32_t whole = RunJournalFormat::Crc32(bytes.constData(), size_t(bytes.size()));
    for (const int split : {0, 1, 7, 8, 9, 500, 999, 1000}) {
        const uint32_t head = RunJournalFormat::Crc32(bytes.constData(), size_t(split));
        EXPECT_EQ(RunJournalFormat::Crc32(bytes.constData() + split, size_t(bytes.size() - split), head), whole)
            << "split at " << split;
    }
    EXPECT_EQ(RunJournalFormat::Crc32(bytes.constData(), 0), 0u);

    // Long runs take another path than short ones and tails: every length
    // around its steps (16 and 64 bytes), from odd addresses, against a bit
    // at a time.
    auto bitwise = [](const char *p, size_t n) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            c ^= uint8_t(p[i]);
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    for (size_t n = 0; n <= 300; ++n)
        for (const int at : {0, 3})
            ASSERT_EQ(RunJournalFormat::Crc32(bytes.constData() + at, n), bitwise(bytes.constData() + at, n))
                << n << " bytes from " << at;
    for (const size_t n : {511, 512, 513, 999})
        EXPECT_EQ(RunJournalFormat::Crc32(bytes.constData() + 1, n), bitwise(bytes.constData() + 1, n)) << n;
}

TEST(JournalBudget, NoFolderOrABudgetOfZeroKeepsNoJournal)
{
    QTemporaryDir dir;
    for (const RunJournalOptions &options : {OptionsFor(dir.path(), 0), OptionsFor(QString())}) {
        SimulatorConfig config;
        config.framesPerSecond = 400;
        const LiveResult live = RunLive(config, options, 50);
        ASSERT_TRUE(live.ok);
        EXPECT_TRUE(live.journalPath.isEmpty());
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(JournalOnAFullDisk, StopsTheJournalAndNeverTheLiveRun)
{
    SimulatorConfig config;
    config.slotTable = kAllChannels;
    config.frameType = 3;
    config.baudRate = 2000000;
    config.noise = 50;

    {
        SCOPED_TRACE("a full file system");
        FullFileSystem disk;
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a small file system needs root";
        QDir(disk.path()).mkpath("runs");
        disk.Fill();
        size_t framesWhenStopped = 0;
        const LiveResult live = RunLive(config, OptionsFor(disk.filePath("runs")), 500, [&](const LiveRun &run) {
            EXPECT_EQ(run.Journal()->CurrentState(), RunJournal::State::Stopped);
            framesWhenStopped = 1;
        });
        ASSERT_TRUE(live.ok);
        EXPECT_EQ(framesWhenStopped, 1u);
        EXPECT_GE(live.delivered.size(), 500u) << "the live run went on";
        EXPECT_EQ(live.state, RunJournal::State::Stopped);
        EXPECT_TRUE(live.stopReason.contains("No space left")) << live.stopReason.toStdString();
    }
    {
        SCOPED_TRACE("a file size limit");
        QTemporaryDir dir;
        size_t deliveredAtStop = 0;
        LiveResult live;
        {
            FileSizeLimit limit(200 * 1024);
            ASSERT_TRUE(limit.ok());
            live = RunLive(config, OptionsFor(dir.path()), 3000, [&](const LiveRun &run) {
                deliveredAtStop = size_t(run.Health().Read().goodFrames);
            });
        }
        ASSERT_TRUE(live.ok);
        EXPECT_GE(live.delivered.size(), 3000u) << "the live run went on past the limit";
        EXPECT_EQ(live.state, RunJournal::State::Stopped);
        EXPECT_TRUE(live.stopReason.contains("File too large")) << live.stopReason.toStdString();
        // What reached the file reopens: the first frames of the run, up to the cut.
        const Reopened again = Reopen(live.journalPath);
        EXPECT_TRUE(again.result.damaged);
        ASSERT_GT(again.frames.size(), 500u);
        EXPECT_LT(again.frames.size(), live.delivered.size());
        ExpectSameFrames(again.frames,
                         std::vector<DeliveredFrame>(live.delivered.begin(),
                                                     live.delivered.begin() + qsizetype(again.frames.size())));
        (void)deliveredAtStop;
    }
}

// A settings file may carry "History"/"JournalMB" (read, and kept by a save);
// the budget itself is the bench's own (the page never takes it from a file).
TEST(JournalBudget, TextGivesTheBudgetAndASettingsFileKeepsItsKey)
{
    const struct
    {
        const char *text;
        qint64 bytes;
    } cases[] = {{"", kDefaultJournalBudgetBytes}, {"0", 0},          {"512", qint64(512) << 20},
                 {" 64 ", qint64(64) << 20},        {"-5", kDefaultJournalBudgetBytes},
                 {"lots", kDefaultJournalBudgetBytes}};
    for (const auto &c : cases)
        EXPECT_EQ(JournalBudgetFromText(c.text), c.bytes) << c.text;

    QTemporaryDir dir;
    const QString path = WriteFile(dir, "bench.ini", "[SPConfig]\r\nBaudRate=115200\r\n[History]\r\nJournalMB=300\r\n");
    DebugSettings settings;
    ASSERT_TRUE(LoadDebugSettings(path, settings));
    EXPECT_EQ(settings.journalMB, "300");
    settings.baudRate = 9600;
    ASSERT_TRUE(SaveDebugSettings(path, settings));
    DebugSettings again;
    ASSERT_TRUE(LoadDebugSettings(path, again));
    EXPECT_EQ(again.journalMB, "300");
    EXPECT_EQ(again.baudRate, 9600);
}

// A live run holds its journal's lock for the whole run, the time its port
// is gone included: `kelvra-cli runs delete`, another process, refuses it
// then (the file has not changed for seconds, which used to count as ended),
// and deletes it once the run is over.
TEST(JournalLock, HoldsThroughAnUnplugAgainstRunsDeleteInAnotherProcess)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("runs");
    ASSERT_TRUE(QDir().mkpath(folder));
    SimulatorConfig config;
    config.slotTable = {3, 8, 12};
    config.frameType = 2;
    DeviceSimulator simulator(config);
    ASSERT_TRUE(simulator.Open());
    // The port is a link to the terminal, as a USB adapter's stable name is.
    const QString port = dir.filePath("ttyKELVRA0");
    ASSERT_TRUE(QFile::link(QString::fromStdString(simulator.PortPath()), port));
    simulator.Start();
    Page page;
    FrameParser parser(*page.set, page.flags, page.sink);
    LiveRun run;
    run.SetJournalOptions(OptionsFor(folder));
    QSignalSpy finished(&run, &LiveRun::finished);
    ASSERT_TRUE(run.Start(port, 2000000, simulator.FrameLength(), parser));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.sink.Frames().size() >= 50; }, kLongWaitMs));
    const QString journal = run.Journal()->Path();
    const QString name = QFileInfo(journal).completeBaseName();

    simulator.ClosePort();
    ASSERT_TRUE(QFile::remove(port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.IsPortOpen(); }, kLongWaitMs));
    QTest::qWait(3500); // longer than any "changed a moment ago" guess
    ASSERT_TRUE(run.IsActive()) << "the run waits for its port";
    const QByteArray before = ReadFile(journal);
    auto deleteRun = [&] {
        QProcess cli;
        cli.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra-cli"), {"runs", "delete", name, "--folder", folder});
        cli.waitForFinished(60000);
        return std::make_pair(cli.exitCode(), QString::fromUtf8(cli.readAllStandardError()));
    };
    const auto [refusedExit, refusedSays] = deleteRun();
    EXPECT_EQ(refusedExit, 1);
    EXPECT_EQ(refusedSays.trimmed(), journal + ": is being written by a live run");
    EXPECT_EQ(ReadFile(journal), before);

    run.RequestStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, kLongWaitMs));
    const auto [doneExit, doneSays] = deleteRun();
    EXPECT_EQ(doneExit, 0) << doneSays.toStdString();
    EXPECT_FALSE(QFile::exists(journal));
}

// Two programs, as two windows of Kelvra are: the second one's budget passes
// the first one's journal, which it must leave alone, and says so. The test
// runs itself again as the second program, which takes the folder and budget
// from its environment and prints what its journal did.
TEST(JournalLock, AnotherProgramsBudgetLeavesTheJournalBeingWritten)
{
    const QByteArray childFolder = qgetenv("KELVRA_TEST_JOURNAL_FOLDER");
    if (!childFolder.isEmpty()) {
        RunJournal second(OptionsFor(QString::fromUtf8(childFolder), 512 * 1024));
        second.Open();
        std::printf("state=%d\nreason=%s\n", int(second.CurrentState()), second.StopReason().toUtf8().constData());
        second.Close(0, 0);
        return;
    }
    QTemporaryDir dir;
    RunJournal first(OptionsFor(dir.path()));
    first.Open();
    const std::vector<uint8_t> bytes(60000, 0x44);
    for (int i = 0; i < 10; ++i)
        first.Append(bytes.data(), int(bytes.size()));
    first.LinkLost(); // hands what gathered to the writer, as an unplug does
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(first.Path()).size() == first.FileBytes(); }, 5000));
    const QByteArray before = ReadFile(first.Path());

    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVRA_TEST_JOURNAL_FOLDER", dir.path());
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=JournalLock.AnotherProgramsBudgetLeavesTheJournalBeingWritten"});
    ASSERT_TRUE(other.waitForFinished(60000));
    const QString said = QString::fromUtf8(other.readAllStandardOutput());
    EXPECT_EQ(other.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("state=%1\n").arg(int(RunJournal::State::Stopped)))) << said.toStdString();
    EXPECT_TRUE(said.contains(QFileInfo(first.Path()).completeBaseName() + "（is being written by a live run）"))
        << said.toStdString();
    EXPECT_EQ(ReadFile(first.Path()), before) << "the first program's journal is whole";
    EXPECT_EQ(first.CurrentState(), RunJournal::State::Writing);
    first.Close(0, 0);
}
