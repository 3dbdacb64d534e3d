// "最近的运行": a live run on the debugging page against the simulator, then
// reopened from its journal through the main window's menu.

#include "support/SimulatorPage.h"
#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"
#include "acquisition/RunJournalFolder.h"
#include "app/CKelvraDlg.h"
#include "platform/CTabCtrl.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/UserFolders.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"
#include "views/CColorStatic.h"
#include "views/CDataDlg.h"
#include "views/CMyComboBox.h"
#include "views/ChannelColour.h"
#include "views/CWaveDlg.h"
#include "views/WaveTimeAxis.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kWaitMs = 20000;

class RecentRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageHandlerForTesting([this](const QString &text) { messages << text; });
    }
    void TearDown() override
    {
        SetMessageHandlerForTesting({});
        SetUserFoldersForTesting(QString(), QString());
    }

    static QPushButton *startStop(CVexloDlg &page) { return page.Item<QPushButton>(CVexloDlg::IDC_START_STOP); }

    static bool start(CVexloDlg &page, const DeviceSimulator &sim)
    {
        AimPageAtSimulator(page, sim);
        return StartDebugging(page, kWaitMs);
    }

    static bool stop(CVexloDlg &page)
    {
        QSignalSpy finished(&page, &CVexloDlg::runFinished);
        QTest::mouseClick(startStop(page), Qt::LeftButton);
        return finished.wait(kWaitMs);
    }

    // Every cell of the table, row by row.
    static QStringList table(CVexloDlg &page)
    {
        CDataDlg *data = page.dataView();
        data->RefreshNow();
        QStringList rows;
        for (int r = 0; r < data->RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < data->ColumnCount(); ++c)
                cells << data->CellText(r, c);
            rows << cells.join(u',');
        }
        return rows;
    }

    static bool reopen(CKelvraDlg &window, int item)
    {
        CVexloDlg &page = *window.debugPage();
        QSignalSpy finished(&page, &CVexloDlg::replayFinished);
        window.FillRecentRunsMenu();
        window.recentRunsMenu()->actions().at(item)->trigger();
        return finished.wait(kWaitMs);
    }

    QStringList messages;
};

} // namespace

TEST_F(RecentRuns, ALiveRunReopensIntoTheTableFrameForFrameAndACutJournalUpToTheCut)
{
    QTemporaryDir data, config;
    SetUserFoldersForTesting(data.path(), config.path());
    CKelvraDlg window;
    window.show();
    window.tabControl()->SetCurSel(1);
    window.OnTabSelChange(1);
    CVexloDlg &page = *window.debugPage();

    SimulatorConfig sc;
    sc.slotTable = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22};
    sc.frameType = 2;
    sc.noise = 200;
    sc.baudRate = 1000000;
    sc.badChecksumEvery = 13;
    sc.garbageEvery = 17;
    sc.cutEvery = 29;
    DeviceSimulator sim(sc);
    ASSERT_TRUE(sim.Open());
    sim.Start();
    ASSERT_TRUE(start(page, sim));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.dataView()->RowCount() >= 2000; }, kWaitMs));
    const double liveRate = page.waveView()->TimeAxis()->Rate().Rate();
    // The menu refuses a journal while a run is live.
    window.FillRecentRunsMenu();
    window.recentRunsMenu()->actions().at(0)->trigger();
    EXPECT_EQ(messages, QStringList{"调试中，不允许操作！"});
    sim.Stop();
    // Until the table stops growing: the last good frame need not show, as a
    // cut frame just before it may claim its bytes and wait for more.
    int rows = -1;
    QElapsedTimer still;
    still.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            page.dataView()->RefreshNow();
            if (page.dataView()->RowCount() != rows) {
                rows = page.dataView()->RowCount();
                still.restart();
            }
            return still.elapsed() > 1000;
        },
        kWaitMs));
    const QStringList live = table(page); // the stop clears the views
    ASSERT_TRUE(stop(page));

    window.FillRecentRunsMenu();
    const QList<QAction *> items = window.recentRunsMenu()->actions();
    ASSERT_GE(items.size(), 3); // the run, a separator, the budget
    EXPECT_TRUE(items[0]->text().contains(QString::fromStdString(sim.PortPath()))) << items[0]->text().toStdString();
    EXPECT_TRUE(items[0]->text().endsWith(QStringLiteral("  %1 帧").arg(live.size()))) << items[0]->text().toStdString();
    EXPECT_EQ(items.last()->text(), "运行记录空间...");
    const QString path = items[0]->data().toString(); // the menu is filled anew each time it opens

    ASSERT_TRUE(reopen(window, 0));
    EXPECT_EQ(table(page), live);
    // The time axis of the replay runs at the live run's frame rate, from the
    // journal's own times (the silence before the stop left out).
    ASSERT_GT(liveRate, 0);
    EXPECT_NEAR(page.waveView()->TimeAxis()->Rate().Rate(), liveRate, liveRate * 0.1);
    EXPECT_EQ(page.statusLine()->text(), QStringLiteral("运行记录回放结束：%1 帧").arg(live.size()));
    EXPECT_EQ(page.Item<QCheckBox>(CVexloDlg::IDC_CHANNEL_CHECK + 11)->text(), "TK22");
    EXPECT_TRUE(page.Item<QCheckBox>(CVexloDlg::IDC_CHANNEL_CHECK + 11)->isVisible());
    EXPECT_EQ(page.sampleSet().channelCount, 0) << "the end state of a replay";

    // Cut at two thirds: the views get the frames up to the cut, and the
    // status line says where the journal stopped.
    const qint64 size = QFileInfo(path).size();
    ASSERT_TRUE(QFile::resize(path, size * 2 / 3));
    ASSERT_TRUE(reopen(window, 0));
    const QStringList cut = table(page);
    EXPECT_GT(cut.size(), live.size() / 2);
    EXPECT_LT(cut.size(), live.size());
    EXPECT_EQ(cut, live.mid(0, cut.size()));
    EXPECT_TRUE(page.statusLine()->text().contains(QStringLiteral("损坏（共 %1 字节）").arg(size * 2 / 3)))
        << page.statusLine()->text().toStdString();
    EXPECT_TRUE(page.statusLine()->styleSheet().contains("color"));
}

TEST_F(RecentRuns, AFullDiskStopsTheJournalSaysSoAndTheRunGoesOn)
{
    FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    QTemporaryDir config;
    SetUserFoldersForTesting(disk.filePath("data"), config.path());
    ASSERT_FALSE(RunJournalFolder().isEmpty());
    disk.Fill();

    CVexloDlg page;
    page.show();
    SimulatorConfig sc;
    sc.framesPerSecond = 500;
    DeviceSimulator sim(sc);
    ASSERT_TRUE(sim.Open());
    sim.Start();
    ASSERT_TRUE(start(page, sim));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.dataView()->RowCount() >= 100; }, kWaitMs));
    page.RefreshStatusLine();
    EXPECT_TRUE(page.statusLine()->text().contains("运行记录已停止：No space left on device"))
        << page.statusLine()->text().toStdString();
    const int rows = page.dataView()->RowCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.dataView()->RowCount() >= rows + 200; }, kWaitMs))
        << "the live run goes on";
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(stop(page));

    // A budget of 0 keeps no journal at all.
    page.SetJournalBudgetMB("0");
    ASSERT_TRUE(start(page, sim));
    EXPECT_EQ(page.liveRun().Journal(), nullptr);
    ASSERT_TRUE(stop(page));
}

namespace {

// What the channel panel shows in each of its rows: check, key combo, swatches.
QStringList Panel(CVexloDlg &page)
{
    QStringList rows;
    for (int s = 0; s < CVexloDlg::kRows; ++s) {
        auto *check = page.Item<QCheckBox>(CVexloDlg::IDC_CHANNEL_CHECK + s);
        auto *combo = page.Item<CMyComboBox>(CVexloDlg::IDC_KEY_COMBO + s);
        auto *a = page.Item<CColorStatic>(CVexloDlg::IDC_SWATCH_A + s);
        auto *b = page.Item<CColorStatic>(CVexloDlg::IDC_SWATCH_B + s);
        QString row = check->isVisibleTo(&page) ? check->text() + (check->isChecked() ? "+" : "-") : "no check";
        row += combo->isVisibleTo(&page)
                   ? QStringLiteral(" %1 of %2").arg(combo->currentText()).arg(combo->count())
                   : QStringLiteral(" no combo");
        for (CColorStatic *swatch : {a, b})
            row += swatch->isVisibleTo(&page) ? QStringLiteral(" %1").arg(swatch->BkColor(), 6, 16, QLatin1Char('0'))
                                              : QStringLiteral(" none");
        rows << row;
    }
    return rows;
}

} // namespace

// A reopened run and a replayed data file show the panel a live run of the
// same channels shows: checks, key numbers and swatches, and the swatches
// follow "分开显示波形" afterwards as they do live.
TEST_F(RecentRuns, AReopenedRunAndAReplayedFileKeepTheLivePanel)
{
    QTemporaryDir data, config, files;
    SetUserFoldersForTesting(data.path(), config.path());
    CKelvraDlg window;
    window.show();
    window.tabControl()->SetCurSel(1);
    window.OnTabSelChange(1);
    CVexloDlg &page = *window.debugPage();

    SimulatorConfig sc;
    sc.slotTable = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
    sc.frameType = 2;
    sc.baudRate = 1000000;
    DeviceSimulator sim(sc);
    ASSERT_TRUE(sim.Open());
    sim.Start();
    const QString recording = files.filePath("run.csv");
    page.setDataFilePath(recording);
    ASSERT_TRUE(start(page, sim));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.dataView()->RowCount() >= 300; }, kWaitMs));
    const QStringList live = Panel(page);
    const auto hex = [](uint32_t colour) { return QStringLiteral("%1").arg(colour, 6, 16, QLatin1Char('0')); };
    ASSERT_EQ(live[9], QStringLiteral("TK19+ Key10 of 10 %1 %2").arg(hex(ChannelColour(9)), hex(ChannelColour(41))))
        << live.join(" | ").toStdString();
    ASSERT_EQ(live[10], "no check no combo none none");
    ASSERT_TRUE(stop(page));
    EXPECT_EQ(Panel(page)[0], "no check no combo none none") << "a stop hides the panel";

    ASSERT_TRUE(reopen(window, 0));
    EXPECT_EQ(Panel(page), live);

    SetFileDialogHandlerForTesting([&](const FileDialogRequest &) { return recording; });
    QSignalSpy replayed(&page, &CVexloDlg::replayFinished);
    page.OnOpenDataFile();
    SetFileDialogHandlerForTesting({});
    ASSERT_TRUE(replayed.wait(kWaitMs));
    EXPECT_EQ(Panel(page), live);

    page.Item<QCheckBox>(CVexloDlg::IDC_SPLIT)->click();
    const QStringList split = Panel(page);
    EXPECT_TRUE(split[0].endsWith(" none")) << split[0].toStdString();
    EXPECT_EQ(split[0].chopped(5), live[0].chopped(7)) << "swatch A stays, swatch B goes";
}

namespace {

// A journal another run left: its header (start in UTC) and `bytes` in all.
QString WriteJournal(const QString &folder, const QString &name, const QDateTime &started, int bytes,
                     const QString &port = QStringLiteral("/dev/ttyUSB0"))
{
    QByteArray content = "KELVRA-RUN 1\nstarted=" + started.toString(Qt::ISODateWithMs).toUtf8() + "\nport="
                         + port.toUtf8() + "\nbaud=115200\npower=1\n\n";
    content += QByteArray(std::max<int>(bytes - int(content.size()), 0), '\0');
    QFile file(folder + u'/' + name + ".kelvra-run");
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return file.fileName();
}

} // namespace

// Exactly the ten newest runs by the start in their headers, newest first:
// not nine, not eleven, not the last ten names.
TEST_F(RecentRuns, ListsExactlyTheTenNewestRunsByTheirStart)
{
    QTemporaryDir data, config;
    SetUserFoldersForTesting(data.path(), config.path());
    const QString folder = RunJournalFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Twelve runs an hour apart, named as a clock in another zone would have
    // named some of them: names and starts sort differently.
    const QDateTime first = QDateTime::fromString("2026-10-25T00:00:00.000Z", Qt::ISODateWithMs);
    const int hoursFromName[12] = {11, 3, 7, 0, 9, 1, 10, 2, 8, 4, 6, 5};
    QStringList newestFirst(12);
    for (int i = 0; i < 12; ++i) {
        const QDateTime started = first.addSecs(3600 * i);
        const QString name = first.addSecs(3600 * hoursFromName[i]).toString("yyyy-MM-dd_HH-mm-ss");
        newestFirst[11 - i] = WriteJournal(folder, name, started, 2000, QStringLiteral("/dev/ttyS%1").arg(i));
        ASSERT_FALSE(newestFirst[11 - i].isEmpty());
    }
    CKelvraDlg window;
    window.FillRecentRunsMenu();
    QStringList listed;
    for (QAction *item : window.recentRunsMenu()->actions())
        if (!item->data().toString().isEmpty())
            listed << item->data().toString();
    EXPECT_EQ(listed, newestFirst.mid(0, 10));
    EXPECT_TRUE(window.recentRunsMenu()->actions().at(0)->text().contains("/dev/ttyS11"));
}

// The journals' budget is the bench's own: a settings file that carries one
// (a colleague's "JournalMB=1") changes nothing, and its save keeps the key as
// it was read. A budget below the runs kept asks first, naming how many go.
TEST_F(RecentRuns, ASettingsFileNeverSetsTheBudgetAndALowBudgetAsksFirst)
{
    QTemporaryDir data, config, files;
    SetUserFoldersForTesting(data.path(), config.path());
    const QString folder = RunJournalFolder();
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    QStringList runs;
    for (int i = 0; i < 3; ++i)
        runs << WriteJournal(folder, QStringLiteral("run%1").arg(i), start.addSecs(i), 600 * 1024);
    const QString colleague = WriteFile(files, "colleague.ini",
                                        "[SPConfig]\r\nBaudRate=115200\r\nVol=2\r\n[History]\r\nJournalMB=1\r\n");
    QStringList answers{colleague, files.filePath("mine.ini")};
    SetFileDialogHandlerForTesting([&](const FileDialogRequest &) { return answers.takeFirst(); });
    QStringList questions;
    bool answer = false;
    SetQuestionHandlerForTesting([&](const QString &text) {
        questions << text;
        return answer;
    });

    CVexloDlg page;
    page.SetJournalBudgetMB("512");
    page.OnOpenSettingsFile();
    EXPECT_EQ(page.journalBudgetMB(), "512") << "the file's JournalMB is not taken";
    EXPECT_EQ(page.Item<QComboBox>(CVexloDlg::IDC_POWER)->currentIndex(), 2) << "the rest of the file is";
    page.OnSaveSettingsFile();
    EXPECT_TRUE(ReadFile(files.filePath("mine.ini")).contains("JournalMB=1\r\n")) << "kept as read";

    // 1.8 MB kept; 1 MB means the two oldest go: asked, and "no" keeps the budget.
    EXPECT_FALSE(page.SetJournalBudgetAsked(1));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("最早的 2 个运行记录")) << questions[0].toStdString();
    EXPECT_EQ(page.journalBudgetMB(), "512");
    answer = true;
    EXPECT_TRUE(page.SetJournalBudgetAsked(1));
    EXPECT_EQ(page.journalBudgetMB(), "1");
    EXPECT_TRUE(page.SetJournalBudgetAsked(2)) << "room for all: nothing to ask";
    EXPECT_EQ(questions.size(), 2);
    for (const QString &run : runs)
        EXPECT_TRUE(QFile::exists(run)) << "nothing is deleted before a run starts";
    SetFileDialogHandlerForTesting({});
    SetQuestionHandlerForTesting({});
}
