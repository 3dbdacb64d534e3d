// The whole key test through the debugging page against the device simulator:
// scripted presses on a real pseudo-terminal, the page's "按键测试", the
// dialog's table, and the write-back into a copy of a bundled template.

#include "DeviceSimulator.h"
#include "support/SimulatorPage.h"
#include "debugpage/CVexloDlg.h"
#include "debugpage/CKeyTestDlg.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"
#include "acquisition/RunJournalFolder.h"
#include "../cli/RunCli.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Upper bound in milliseconds for each wait on the page, a signal or a replay, so a stalled run
// fails the test instead of hanging it.
constexpr int kWaitMs = 20000;
// The simulator's schedule puts key k, attempt a at kFirstPress + (3k + a) * kPressPeriod: key 0
// presses at 8, 11.2 and 14.4 s, key 1 starts at 17.6 s, and key 2's last press starts at 33.6 s.
constexpr double kFirstPress = 8;    // seconds after the stream starts
constexpr double kPressPeriod = 3.2; // a press of 1.6 s (the test counts 1.28 s) and as long released
// Indexed by key: the signal change the simulator adds while that key is held, which the table's
// touch change must come back to within 3.
constexpr int kDeltas[] = {90, 120, 150};

class KeyTestEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Message boxes are collected into messages, and file dialogs answer at once with
        // chosenFile. No modal window ever blocks the test, and each test can choose its path just
        // before clicking.
        SetMessageHandlerForTesting([this](const QString &text) { messages << text; });
        SetFileDialogHandlerForTesting([this](const FileDialogRequest &) { return chosenFile; });
    }
    void TearDown() override
    {
        // Resetting the handlers stops the next test from calling lambdas that capture a fixture
        // that no longer exists.
        SetMessageHandlerForTesting({});
        SetFileDialogHandlerForTesting({});
    }

    QStringList messages;
    QString chosenFile;
};

} // namespace

TEST_F(KeyTestEndToEnd, TheKeyTestNeedsALiveRun)
{
    // A page that never started a run: the key test must refuse with the one message box and leave
    // the dialog hidden and idle.
    CVexloDlg page;
    page.OnKeyTest();
    EXPECT_EQ(messages, QStringList{"还未开启调试,请先操作开启调试功能!"});
    EXPECT_FALSE(page.keyTestDialog()->isVisible());
    EXPECT_FALSE(page.KeyTestRunning());
}

TEST_F(KeyTestEndToEnd, ThreeKeysPressedThreeTimesAndTheirThresholdsWrittenBack)
{
    SimulatorConfig config;
    config.slotTable = {3, 8, 12};
    config.frameType = 2; // difference = current - base, compare value 30
    config.framesPerSecond = 200;
    config.noise = 3;
    for (int key = 0; key < 3; ++key)
        for (int attempt = 0; attempt < 3; ++attempt)
            config.presses.push_back(
                KeyPress{key, kFirstPress + (3 * key + attempt) * kPressPeriod, kPressPeriod / 2, kDeltas[key]});
    // The clock starts right after the stream so elapsed time is measured against the same origin
    // as the press schedule.
    DeviceSimulator sim(config);
    ASSERT_TRUE(sim.Open());
    QElapsedTimer clock;
    sim.Start();
    clock.start();

    CVexloDlg page;
    page.show();
    AimPageAtSimulator(page, sim);
    auto *startStop = page.Item<QPushButton>(CVexloDlg::IDC_START_STOP);
    auto *keyTest = page.Item<QPushButton>(CVexloDlg::IDC_KEY_TEST);
    startStop->click();
    // The key test button only becomes enabled once the run is live, so this is the signal that
    // data is flowing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyTest->isEnabled(); }, kWaitMs));

    // The noise must be measured before the first press.
    ASSERT_LT(clock.elapsed(), qint64(kFirstPress * 1000) - 1500) << "the run took too long to start";
    CKeyTestDlg *dlg = page.keyTestDialog();
    QSignalSpy done(dlg, &CKeyTestDlg::keyTestDone);
    keyTest->click();
    EXPECT_TRUE(dlg->isVisible());
    // While the test runs, the page locks both its start/stop and key test buttons.
    EXPECT_FALSE(startStop->isEnabled());
    EXPECT_FALSE(keyTest->isEnabled());
    EXPECT_TRUE(page.KeyTestRunning());
    // int(8 + 9 * 3.2) = 36, so the wait is 66000 ms: the last press plus 30 s of slack.
    ASSERT_TRUE(done.wait(int(kFirstPress + 9 * kPressPeriod) * 1000 + 30000))
        << dlg->MessageList()->count() << " messages";
    EXPECT_FALSE(page.KeyTestRunning());

    QAbstractItemModel *table = dlg->ResultTable()->model();
    ASSERT_EQ(table->rowCount(), 3);
    const char *channels[] = {"TK3", "TK8", "TK12"};
    int results[3] = {};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table->index(row, KeyTestRun::ChannelColumn).data().toString(), channels[row]);
        // Every channel shows the same preset, 50, regardless of its measured change.
        EXPECT_EQ(table->index(row, KeyTestRun::PresetColumn).data().toString(), "50");
        results[row] = table->index(row, KeyTestRun::TouchChangeColumn).data().toString().toInt();
        EXPECT_NEAR(results[row], kDeltas[row], 3);
        // The suggestion is 2/5 of the touch change in integer arithmetic, e.g. 90 → 36, 120 → 48,
        // 150 → 60.
        EXPECT_EQ(table->index(row, KeyTestRun::SuggestionColumn).data().toString().toInt(), 2 * results[row] / 5);
    }
    QListWidget *list = dlg->MessageList();
    EXPECT_EQ(list->item(list->count() - 1)->text(), "所有按键测试结束！");
    for (int key = 1; key <= 3; ++key)
        EXPECT_EQ(list->findItems(QStringLiteral("Key%1噪声正常！").arg(key), Qt::MatchExactly).size(), 1);
    EXPECT_TRUE(list->findItems("未检测到阈值", Qt::MatchContains).isEmpty());

    // The suggestions go into a copy of the bundled template.
    QTemporaryDir dir;
    const QString header = dir.filePath("QZK2316_TOUCH_LIB_CFG.H");
    // Working on a copy leaves the bundled template untouched for other tests.
    ASSERT_TRUE(QFile::copy(BundledProgramFolder() + "/Data/QZK2316_TOUCH_LIB_CFG.H", header));
    const QByteArray before = ReadFile(header);
    QSignalSpy written(dlg, &CKeyTestDlg::writeBackFinished);
    chosenFile = header;
    qobject_cast<QPushButton *>(dlg->GetDlgItem(CKeyTestDlg::IDC_SAVE))->click();
    // The signal may already have fired during the click. Checking count() first avoids waiting
    // for a second emission that never comes.
    ASSERT_TRUE(written.count() == 1 || written.wait(kWaitMs));
    // Exactly one message box, with the path in native separators and the count of channels
    // written.
    EXPECT_EQ(messages, QStringList{"保存阈值成功!\n" + QDir::toNativeSeparators(header) + "：已写入 3 个通道的阈值。"});
    const QByteArray after = ReadFile(header);
    for (int key = 0; key < 3; ++key) {
        // The template aligns the values in one column.
        const QString name = QStringLiteral("#define TKLib_%1_F_THRESHOLD").arg(channels[key]);
        // A field width of -34 left-aligns the name and pads it with spaces to 34 characters.
        // "#define TKLib_TK3_F_THRESHOLD" is 29 characters, so 5 spaces precede the value, and the
        // line keeps the template's CRLF ending.
        const QByteArray define = QStringLiteral("%1%2\r\n").arg(name, -34).arg(2 * results[key] / 5).toLatin1();
        EXPECT_TRUE(after.contains(define)) << define.constData();
    }
    // TK0 is not in the slot table, so its define must stay exactly as the template has it.
    EXPECT_TRUE(after.contains("#define TKLib_TK0_F_THRESHOLD     120\r\n"));
    // The same line count shows the values were replaced in place, with no lines added or removed.
    EXPECT_EQ(after.count('\n'), before.count('\n'));

    // "关闭": the page hides the dialog and takes commands again.
    qobject_cast<QPushButton *>(dlg->GetDlgItem(CKeyTestDlg::IDC_CLOSE))->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(startStop->isEnabled());
    EXPECT_TRUE(keyTest->isEnabled());
    // Shuts the page down as the main window would before the page goes out of scope.
    page.OnMainWindowClosing();
}

TEST_F(KeyTestEndToEnd, ALiveTestAndTheSameTestOnItsRecordingAgreeAndTheReportSaysSo)
{
    constexpr int kDeltasHere[] = {90, 130};
    SimulatorConfig config;
    config.slotTable = {3, 8};
    config.frameType = 2;
    config.chipId = 0x2316;
    config.framesPerSecond = 200;
    config.noise = 3;
    for (int key = 0; key < 2; ++key)
        for (int attempt = 0; attempt < 3; ++attempt)
            config.presses.push_back(KeyPress{key, kFirstPress + (3 * key + attempt) * kPressPeriod,
                                              kPressPeriod / 2, kDeltasHere[key] + 4 * attempt});
    DeviceSimulator sim(config);
    ASSERT_TRUE(sim.Open());
    sim.Start();

    QTemporaryDir dir;
    // Handing this path to OnSaveDataFile before starting makes the run record to it, for the
    // replay and the CLI below.
    const QString recording = dir.filePath("live.csv");
    CVexloDlg page;
    page.show();
    AimPageAtSimulator(page, sim);
    chosenFile = recording;
    page.OnSaveDataFile();
    auto *startStop = page.Item<QPushButton>(CVexloDlg::IDC_START_STOP);
    auto *keyTest = page.Item<QPushButton>(CVexloDlg::IDC_KEY_TEST);
    startStop->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyTest->isEnabled(); }, kWaitMs));
    CKeyTestDlg *dlg = page.keyTestDialog();
    auto *report = qobject_cast<QPushButton *>(dlg->GetDlgItem(CKeyTestDlg::IDC_REPORT));
    ASSERT_TRUE(report);
    // Once the status line has measured the rate over a whole second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.FrameRate() > 0; }, kWaitMs));
    QSignalSpy done(dlg, &CKeyTestDlg::keyTestDone);
    keyTest->click();
    // The report button stays disabled from the click until keyTestDone.
    EXPECT_FALSE(report->isEnabled()) << "no report before the test has finished";
    // int(8 + 6 * 3.2) = 27, so the wait is 57000 ms.
    ASSERT_TRUE(done.wait(int(kFirstPress + 6 * kPressPeriod) * 1000 + 30000));
    EXPECT_TRUE(report->isEnabled());
    // The recording is complete once the run stopped.
    qobject_cast<QPushButton *>(dlg->GetDlgItem(CKeyTestDlg::IDC_CLOSE))->click();
    ASSERT_TRUE(startStop->isEnabled());
    QSignalSpy stopped(&page, &CVexloDlg::runFinished);
    startStop->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return startStop->text() == "开始调试"; }, kWaitMs));
    // Like the write-back spy, runFinished may already have been emitted by the time the text
    // changes.
    ASSERT_TRUE(stopped.count() == 1 || stopped.wait(kWaitMs));

    // A copy, so the live numbers survive the replays below, which rerun the test in the same
    // dialog.
    const std::vector<KeyRecord> live = dlg->Test().Record().Keys();
    ASSERT_EQ(live.size(), 2u);
    // Paced by the rate the status line measured, which the report states.
    const double rate = dlg->Test().Pacing().framesPerSecond;
    EXPECT_NEAR(rate, 200, 25);
    // The press streak must be the pacing's own scaling of 128 frames, whatever rate was measured.
    EXPECT_EQ(dlg->Test().Pacing().pressStreak, dlg->Test().Pacing().Scaled(128));
    QStringList keytest = {"keytest", recording, "--json"};
    // The CLI gets the live rate only when one was measured, so both tests count presses over the
    // same number of frames.
    if (rate > 0)
        keytest << "--rate" << QString::number(rate);
    const CliRun offline = RunCli(keytest);
    ASSERT_EQ(offline.exitCode, 0) << offline.err.toStdString();
    const QJsonArray keys = QJsonDocument::fromJson(offline.out.toUtf8()).object()["keys"].toArray();
    ASSERT_EQ(keys.size(), 2);
    QAbstractItemModel *table = dlg->ResultTable()->model();
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const QJsonObject key = keys[k].toObject();
        EXPECT_EQ(key["channel"].toInt(), live[k].channel);
        EXPECT_EQ(key["touchChange"].toInt(), int(live[k].touchChange));
        // The expected touch change is the third attempt's delta, 98 and 138, not the first.
        EXPECT_NEAR(live[k].touchChange, kDeltasHere[k] + 8, 3);
        EXPECT_EQ(key["suggested"].toInt(), table->index(k, KeyTestRun::SuggestionColumn).data().toString().toInt());
        const QJsonArray attempts = key["attempts"].toArray();
        ASSERT_EQ(attempts.size(), 3);
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(attempts[a].toInt(), int(live[k].presses[a].mean)) << "attempt " << a;
    }

    // The report of the live test names the run and every key's numbers.
    const QString pdf = dir.filePath("live.pdf");
    chosenFile = pdf;
    report->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    QProcess text;
    // With -layout, pdftotext keeps table columns on one line, separated by runs of spaces.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    // Frame type 2 carries no chip identifier, whatever its bytes hold.
    for (const QString &word : {QStringLiteral("信噪比"), QStringLiteral("设备未提供"), QString::fromStdString(sim.PortPath())})
        EXPECT_TRUE(words.contains(word)) << word.toStdString();
    // The simulator was given chip id 0x2316, but the report must say the device did not provide
    // one.
    EXPECT_FALSE(words.contains("0x2316"));
    for (int k = 0; k < 2; ++k) {
        // " +" matches the one or more spaces pdftotext pads columns with.
        const QString row = QStringLiteral("Key%1 +TK%2 +%3 +%4 +%5 ")
                                .arg(k + 1)
                                .arg(live[k].channel)
                                .arg(live[k].touchChange)
                                .arg(live[k].noiseMax)
                                .arg(live[k].noiseMin);
        EXPECT_TRUE(words.contains(QRegularExpression(row))) << row.toStdString() << "\n" << words.toStdString();
    }

    // A report that cannot be written is said, naming the file.
    chosenFile = dir.filePath("no/such/folder/live.pdf");
    report->click();
    ASSERT_EQ(messages.size(), 1);
    // The message names the chosen path and continues after the full-width colon.
    EXPECT_TRUE(messages[0].startsWith("无法写入调试报告 " + chosenFile + "：")) << messages[0].toStdString();
    // A failed write must leave no file behind.
    EXPECT_FALSE(QFile::exists(chosenFile));
    messages.clear();

    // The same test on the run reopened from its journal and on the replayed
    // recording: what kelvra-cli keytest says of each file, and of the run
    // what the live test said of its presses.
    qobject_cast<QPushButton *>(dlg->GetDlgItem(CKeyTestDlg::IDC_CLOSE))->click();
    // The run just stopped left a journal; the last listed one is taken as that run.
    const QList<RunJournalFile> runs = ListRunJournals(RunJournalFolder());
    ASSERT_FALSE(runs.isEmpty());
    const QString journal = runs.last().path;
    // Both ways of reopening the data share one loop body, differing only in the file and how the
    // page opens it.
    struct Reopened
    {
        const char *what;
        QString file;
        std::function<void()> open;
    };
    const Reopened sources[] = {
        {"reopened run", journal, [&] { page.OnOpenRecentRun(journal); }},
        {"replayed file", recording, [&] {
             chosenFile = recording;
             page.OnOpenDataFile();
         }},
    };
    for (const Reopened &source : sources) {
        SCOPED_TRACE(source.what);
        QSignalSpy replayed(&page, &CVexloDlg::replayFinished);
        source.open();
        ASSERT_TRUE(replayed.count() == 1 || replayed.wait(kWaitMs)) << messages.join('\n').toStdString();
        ASSERT_TRUE(keyTest->isEnabled());
        keyTest->click();
        ASSERT_TRUE(dlg->isVisible());
        // The report is enabled without waiting, so the key test on replayed data must be finished
        // when the click returns.
        ASSERT_TRUE(report->isEnabled());
        const std::vector<KeyRecord> &again = dlg->Test().Record().Keys();
        const CliRun cli = RunCli({"keytest", source.file, "--json"});
        ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(cli.out.toUtf8()).object();
        const QJsonArray cliKeys = json["keys"].toArray();
        ASSERT_EQ(cliKeys.size(), 2);
        ASSERT_EQ(again.size(), 2u);
        // The CLI's press frame count must match the dialog's streak, both derived from the same
        // file.
        EXPECT_EQ(json["pacing"].toObject()["pressFrames"].toInt(), dlg->Test().Pacing().pressStreak);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const QJsonObject key = cliKeys[k].toObject();
            EXPECT_EQ(key["channel"].toInt(), again[size_t(k)].channel);
            EXPECT_EQ(key["touchChange"].toInt(), int(again[size_t(k)].touchChange));
            EXPECT_EQ(key["noiseMax"].toInt(), int(again[size_t(k)].noiseMax));
            EXPECT_EQ(key["noiseMin"].toInt(), int(again[size_t(k)].noiseMin));
            EXPECT_EQ(key["suggested"].toInt(), table->index(k, KeyTestRun::SuggestionColumn).data().toString().toInt());
            // The presses as live, within the frame or two the rates differ by.
            EXPECT_NEAR(again[size_t(k)].touchChange, live[size_t(k)].touchChange, 2);
        }
        const QString reopenedPdf = dir.filePath("reopened.pdf");
        chosenFile = reopenedPdf;
        report->click();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        QProcess first;
        // Only page 1, the cover, whose summary table this loop checks.
        first.start("pdftotext", {"-layout", "-f", "1", "-l", "1", reopenedPdf, "-"});
        ASSERT_TRUE(first.waitForFinished(60000));
        const QString cover = QString::fromUtf8(first.readAllStandardOutput());
        for (int k = 0; k < 2; ++k) {
            // The parentheses are escaped because the row is a regular expression and the cover
            // prints the channel in literal parentheses.
            const QString row = QStringLiteral("Key%1 \\(TK%2\\) +%3 +%4 ")
                                    .arg(k + 1)
                                    .arg(again[size_t(k)].channel)
                                    .arg(again[size_t(k)].touchChange)
                                    .arg(cliKeys[k].toObject()["suggested"].toInt());
            EXPECT_TRUE(cover.contains(QRegularExpression(row))) << row.toStdString() << "\n" << cover.toStdString();
        }
        // A long path wraps in its cell: compare without the line breaks.
        EXPECT_TRUE(QString(cover).remove(QRegularExpression("\\s+")).contains(source.file)) << cover.toStdString();
        // Closing the dialog gives the page back its buttons for the next source's open.
        qobject_cast<QPushButton *>(dlg->GetDlgItem(CKeyTestDlg::IDC_CLOSE))->click();
    }
    page.OnMainWindowClosing();
}
