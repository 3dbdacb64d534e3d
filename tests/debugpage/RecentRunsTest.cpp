// "最近的运行": a live run on the debugging page against the simulator, then
// reopened from its journal through the main window's menu.

#include "support/SimulatorPage.h"
#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"
#include "acquisition/RunJournalFolder.h"
#include "app/CKelvraDlg.h"
#include "platform/CTabCtrl.h"
#include "platform/MessageBox.h"
#include "platform/UserFolders.h"
#include "support/FullDisk.h"
#include "views/CDataDlg.h"

#include <QAction>
#include <QCheckBox>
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
