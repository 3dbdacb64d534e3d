// The debugging page's files: a settings file or a data file that is no file to
// read whole is refused at once with its name and reason, changing nothing, and
// the page stays usable; a settings save the disk refuses keeps the old file
// and says why.

#include "support/SimulatorPage.h"
#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"
#include "platform/FileDialog.h"
#include "platform/IniProfile.h"
#include "views/CWaveDlg.h"
#include "views/FrameHistory.h"
#include "platform/MessageBox.h"
#include "support/FullDisk.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every wait in this file is bounded by this 20 000 ms limit: the replay's end, the start and stop
// of a run and the first message of a refused recording.
constexpr int kWaitMs = 20000;

// The fixture collects what a command would show and answers its file dialogs from a queue, so
// commands run with no user present.
class DebugPageUserFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Messages are only collected, never shown, so each check can read the exact text a
        // command produced.
        SetMessageHandlerForTesting([this](const QString &text) { messages << text; });
        // Each dialog takes the next queued answer in order; once the queue is empty, a dialog
        // gets an empty path.
        SetFileDialogHandlerForTesting([this](const FileDialogRequest &) {
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    // Both handlers capture this fixture, so they are cleared here; a later test then never
    // reaches members of a destroyed fixture.
    void TearDown() override
    {
        SetFileDialogHandlerForTesting({});
        SetMessageHandlerForTesting({});
    }

    // The single message a command showed; empty when it showed none or more.
    QString takeMessage()
    {
        const QString only = messages.size() == 1 ? messages.first() : QString();
        // Clearing here means each check sees only the messages of the command it has just run.
        messages.clear();
        return only;
    }

    QStringList messages;
    QStringList answers;
};

} // namespace

TEST_F(DebugPageUserFiles, FilesThatAreNoFileAreRefusedAndThePageStaysUsable)
{
    CVexloDlg page;
    page.show();
    // Distinctive indices, 4 and 1, are set so that a refused settings file that still changed a
    // setting shows as a different index below.
    auto *baud = page.Item<QComboBox>(CVexloDlg::IDC_BAUD);
    auto *power = page.Item<QComboBox>(CVexloDlg::IDC_POWER);
    baud->setCurrentIndex(4);
    power->setCurrentIndex(1);
    const QString settingsText = "[SPConfig]\r\nBaudRate=9600\r\nVol=0\r\n";
    static const char kDataText[] = "T\0I\0M\0E\0,\0T\0K\0\x30\0\x31\0_\0B\0,\0\n\0";
    // The minus one drops only the literal's own terminating zero; the text's final zero byte
    // after the newline stays.
    const QByteArray dataText(kDataText, sizeof(kDataText) - 1); // UTF-16LE "TIME,TK01_B,\n"

    for (const HostileCase &c : HostileCases()) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps one case's planted files from reaching the next.
        QTemporaryDir dir;
        const QString settings = dir.filePath("debug.ini");
        const QString data = dir.filePath("run.csv");
        ASSERT_TRUE(MakeHostile(c.kind, settings, settingsText.toLatin1()));
        ASSERT_TRUE(MakeHostile(c.kind, data, dataText));
        WithoutFileOverride asUser;
        // When the process keeps its right to read any file, an unreadable file would be read
        // anyway, so that case is skipped.
        if (c.kind == HostileKind::Unreadable && !asUser.ok())
            continue;

        answers << settings;
        page.OnOpenSettingsFile();
        QString said = takeMessage();
        // A refusal must name both the file and the case's reason, and the combo boxes must keep
        // their indices.
        EXPECT_TRUE(said.contains(settings) && said.contains(c.reason)) << said.toStdString();
        EXPECT_EQ(baud->currentIndex(), 4);
        EXPECT_EQ(power->currentIndex(), 1);

        // A data file over 16 MiB is no refusal: replay streams any size, and
        // these zeros hold no "TIME", so nothing follows.
        QSignalSpy finished(&page, &CVexloDlg::replayFinished);
        answers << data;
        page.OnOpenDataFile();
        // The replay is only waited for when it actually started; a refused file never starts one.
        if (page.replay().IsActive())
            ASSERT_TRUE(finished.wait(kWaitMs)) << "the replay never ended";
        said = takeMessage();
        // An over-bound data file is replayed rather than refused, so no message is required for
        // it.
        if (c.kind != HostileKind::OverBound)
            EXPECT_TRUE(said.contains(data) && said.contains(c.reason)) << said.toStdString();
        EXPECT_FALSE(page.replay().IsActive());
        // Neither a refusal nor a finished replay may leave a data file path on the page.
        EXPECT_TRUE(page.dataFilePath().isEmpty());
    }

    // A settings file past the reader's bounds is said, not read as empty.
    {
        QTemporaryDir dir;
        const QString many = dir.filePath("many.ini");
        QByteArray text;
        // The loop runs from 0 to kMaxSections inclusive, so it writes one section more than the
        // bound; a bound of 3 would give S0 to S3, four sections.
        for (int i = 0; i <= IniProfile::kMaxSections; ++i)
            text += "[S" + QByteArray::number(i) + "]\r\n";
        QFile file(many);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        answers << many;
        page.OnOpenSettingsFile();
        const QString said = takeMessage();
        EXPECT_TRUE(said.contains(many) && said.contains("sections")) << said.toStdString();
        EXPECT_EQ(baud->currentIndex(), 4);
        EXPECT_EQ(power->currentIndex(), 1);
    }

    // "开始调试" works afterwards.
    SimulatorConfig config;
    // After all the refusals, a real run against the simulator shows that the page is still
    // usable.
    config.slotTable = {3, 8};
    config.frameType = 2;
    config.framesPerSecond = 200;
    DeviceSimulator sim(config);
    ASSERT_TRUE(sim.Open());
    sim.Start();
    AimPageAtSimulator(page, sim);
    EXPECT_TRUE(StartDebugging(page, kWaitMs));
    // Starting the run must show no message at all.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    QSignalSpy stopped(&page, &CVexloDlg::runFinished);
    // A second click on the start/stop button ends the run, which runFinished reports.
    QTest::mouseClick(page.Item<QPushButton>(CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    EXPECT_TRUE(stopped.wait(kWaitMs));
}

TEST_F(DebugPageUserFiles, ASettingsSaveTheDiskRefusesKeepsTheOldFileAndSaysWhy)
{
    FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const QByteArray old = "[SPConfig]\r\nBaudRate=9600\r\n";
    // One file sits in a folder that stays writable and one in a folder made read-only below, both
    // written before the disk is filled.
    const QString full = disk.filePath("debug.ini");
    QDir().mkpath(disk.filePath("locked"));
    const QString locked = disk.filePath("locked/debug.ini");
    for (const QString &path : {full, locked}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    ::chmod(QFile::encodeName(disk.filePath("locked")).constData(), 0555);
    disk.Fill();
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.ini");
    ASSERT_TRUE(MakeHostile(HostileKind::NamedPipe, pipe));

    CVexloDlg page;
    page.show();
    struct Case
    {
        QString path;
        const char *reason;
    };
    // With its folder read-only, the locked file can only be written in place, so on a full disk
    // its reason is the full disk itself.
    const Case cases[] = {
        {full, "No space left on device"},
        {locked, "the disk is full"}, // written in place only when the disk has room
        {pipe, "is a named pipe"},
        {"/dev/null", "is a device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        answers << c.path;
        {
            // The file override is dropped for the save only, and it returns at the end of this
            // block.
            WithoutFileOverride asUser;
            page.OnSaveSettingsFile();
        }
        const QString said = takeMessage();
        EXPECT_TRUE(said.contains(c.path) && said.contains(c.reason)) << said.toStdString();
        // Only regular files have old content to compare; a pipe or a device has none.
        if (QFileInfo(c.path).isFile())
            EXPECT_EQ(ReadFile(c.path), old);
    }
    ::chmod(QFile::encodeName(disk.filePath("locked")).constData(), 0755);

    // With room, a file in a folder the user may not write is written in place, and that is said.
    const QString roomy = WriteFile(dir, "locked/debug.ini", old);
    ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0555);
    answers << roomy;
    {
        WithoutFileOverride asUser;
        if (!asUser.ok())
            GTEST_SKIP() << "cannot drop root's right to write any folder";
        page.OnSaveSettingsFile();
    }
    ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0755);
    const QString said = takeMessage();
    EXPECT_TRUE(said.contains("written in place")) << said.toStdString();
    // A successful save leaves the old lines first, with the page's Vol setting following them.
    EXPECT_TRUE(ReadFile(roomy).startsWith("[SPConfig]\r\nBaudRate=9600\r\nVol="));
}

TEST_F(DebugPageUserFiles, ARecordingTheDiskRefusesIsSaidOnceAndTheRunGoesOn)
{
    FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    CVexloDlg page;
    page.show();

    // What is no file to record into is refused and left in place, never removed.
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.csv");
    ASSERT_TRUE(MakeHostile(HostileKind::NamedPipe, pipe));
    const QString device = dir.filePath("device.csv");
    // The link points at a device, so it tests a device reached through an ordinary-looking name.
    ASSERT_TRUE(QFile::link("/dev/null", device));
    for (const QString &chosen : {pipe, device}) {
        SCOPED_TRACE(chosen.toStdString());
        answers << chosen;
        page.OnSaveDataFile();
        const QString said = takeMessage();
        EXPECT_TRUE(said.contains(chosen) && said.contains("is a")) << said.toStdString();
        // The refused path must still exist afterwards: refusing never removes what the user
        // chose.
        EXPECT_TRUE(QFileInfo::exists(chosen));
        EXPECT_TRUE(page.dataFilePath().isEmpty());
    }

    const QString target = disk.filePath("run.csv");
    answers << target;
    page.OnSaveDataFile();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    // The file is accepted while the disk still has room; the disk is filled only afterwards, so
    // it is the writes during the run that fail.
    disk.Fill();

    SimulatorConfig config;
    config.slotTable = {3, 8};
    config.frameType = 2;
    config.framesPerSecond = 400;
    DeviceSimulator sim(config);
    ASSERT_TRUE(sim.Open());
    sim.Start();
    AimPageAtSimulator(page, sim);
    ASSERT_TRUE(StartDebugging(page, kWaitMs));

    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kWaitMs)) << "the refused recording was not said";
    // The frame count is taken once the first message arrives; 200 further frames must then pass,
    // giving time for any repeated message to appear.
    const uint64_t seen = page.waveView()->Frames()->end();
    // The run goes on and a disk that stays full is not said again for every set.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.waveView()->Frames()->end() > seen + 200; }, kWaitMs));
    // Exactly one message is allowed for a disk that stays full.
    ASSERT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
    EXPECT_TRUE(messages.first().contains(target)) << messages.first().toStdString();
    // The refused recording must not stop the run.
    EXPECT_TRUE(page.runActive());
    messages.clear();

    QSignalSpy stopped(&page, &CVexloDlg::runFinished);
    QTest::mouseClick(page.Item<QPushButton>(CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    EXPECT_TRUE(stopped.wait(kWaitMs));
    // Whatever reached the file is whole lines.
    QFile file(target);
    // The only check is an even byte count; if the file cannot be opened, nothing is checked.
    if (file.open(QIODevice::ReadOnly))
        EXPECT_EQ(file.size() % 2, 0);
}
