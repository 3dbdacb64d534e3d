// The debugging page against the device simulator on a real pseudo-terminal.

#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"
#include "debugpage/NoiseSpectrumView.h"
#include "app/CKelvraDlg.h"
#include "chipconfig/ChipTable.h"
#include "platform/CTabCtrl.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "support/RecordingFile.h"
#include "support/SimulatorPage.h"
#include "support/TestSupport.h"
#include "views/CColorStatic.h"
#include "views/CDataDlg.h"
#include "views/CMyComboBox.h"
#include "views/CWaveDlg.h"
#include "views/FrameHistory.h"
#include "views/HistoryBudget.h"
#include "views/SampleTableModel.h"
#include "views/ChannelColour.h"
#include "acquisition/LinkStatusText.h"
#include "acquisition/PortAccess.h"
#include "device/RunStarter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTableWidget>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QThread>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 20000; // generous: the machine may be busy

class DebugPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageHandlerForTesting([this](const QString &text) { messages << text; });
    }
    void TearDown() override { SetMessageHandlerForTesting({}); }

    // Starts a simulator with the given channels and a live run on the page, and
    // waits for the run's first row in the table; null when any of it fails.
    std::unique_ptr<DeviceSimulator> startRun(CVexloDlg &page, std::vector<uint8_t> channels,
                                              double framesPerSecond = 200)
    {
        SimulatorConfig config;
        config.slotTable = std::move(channels);
        config.frameType = 2;
        config.framesPerSecond = framesPerSecond;
        std::unique_ptr<DeviceSimulator> sim = StartRunOnSimulator(page, config, kWaitMs);
        if (!sim || !waitForRows(page, 1))
            return nullptr;
        return sim;
    }

    static QPushButton *button(CVexloDlg &page, int id) { return page.Item<QPushButton>(id); }
    static QCheckBox *check(CVexloDlg &page, int slot)
    {
        return page.Item<QCheckBox>(CVexloDlg::IDC_CHANNEL_CHECK + slot);
    }
    static CMyComboBox *keyCombo(CVexloDlg &page, int slot)
    {
        return page.Item<CMyComboBox>(CVexloDlg::IDC_KEY_COMBO + slot);
    }

    // Waits until the table shows at least `rows` rows.
    static bool waitForRows(CVexloDlg &page, int rows)
    {
        return QTest::qWaitFor([&] { return page.dataView()->RowCount() >= rows; }, kWaitMs);
    }

    static int columnOf(CDataDlg *data, const QString &header)
    {
        for (int c = 0; c < data->ColumnCount(); ++c)
            if (data->HeaderText(c) == header)
                return c;
        return -1;
    }

    // True once the table's last row holds the values of the simulator's
    // last good frame: the reader has taken in everything sent so far.
    static bool tableReached(CVexloDlg &page, const DeviceSimulator &sim)
    {
        const std::vector<SentFrame> sent = sim.SentFrames();
        CDataDlg *data = page.dataView();
        const int last = data->RowCount() - 1;
        if (sent.empty() || last < 0)
            return false;
        const auto &channels = sim.Config().slotTable;
        for (size_t j = 0; j < channels.size(); ++j) {
            const int column = columnOf(data, QStringLiteral("TK%1_R").arg(channels[j]));
            if (column < 0 || data->CellText(last, column).toInt() != sent.back().current[j])
                return false;
        }
        return true;
    }

    // Waits until the simulator's frame limit ran out and the page took in the last frame.
    static bool waitForAllSent(CVexloDlg &page, const DeviceSimulator &sim)
    {
        return QTest::qWaitFor([&] { return !sim.Streaming(); }, kWaitMs)
               && QTest::qWaitFor([&] { return tableReached(page, sim); }, kWaitMs);
    }

    static QString status(CVexloDlg &page) { return page.statusLine()->text(); }
    static bool alarmed(CVexloDlg &page) { return page.statusLine()->styleSheet().contains("color"); }

    QStringList messages;
};

} // namespace

TEST_F(DebugPage, StartsIdleWithTheControlsOfTheDialog)
{
    CVexloDlg page;
    page.show();
    auto *baud = page.Item<QComboBox>(CVexloDlg::IDC_BAUD);
    ASSERT_EQ(baud->count(), 10);
    EXPECT_EQ(baud->currentText(), "9600");
    EXPECT_EQ(baud->itemText(9), "2000000");
    EXPECT_TRUE(baud->isEditable());
    auto *power = page.Item<QComboBox>(CVexloDlg::IDC_POWER);
    EXPECT_EQ(power->currentText(), "5.0V");
    EXPECT_EQ(power->itemText(2), "外部供电");
    EXPECT_TRUE(page.Item<QComboBox>(CVexloDlg::IDC_PORT)->isEditable());
    EXPECT_EQ(button(page, CVexloDlg::IDC_START_STOP)->text(), "开始调试");
    EXPECT_FALSE(button(page, CVexloDlg::IDC_PAUSE)->isEnabled());
    EXPECT_FALSE(button(page, CVexloDlg::IDC_KEY_TEST)->isEnabled());
    EXPECT_TRUE(page.Item<QCheckBox>(CVexloDlg::IDC_SHOW_BASE)->isChecked());
    EXPECT_TRUE(page.Item<QCheckBox>(CVexloDlg::IDC_SHOW_CURRENT)->isChecked());
    for (int s = 0; s < CVexloDlg::kRows; ++s) {
        EXPECT_FALSE(check(page, s)->isVisible());
        EXPECT_FALSE(keyCombo(page, s)->isVisible());
        EXPECT_EQ(page.keyMap()[s], -1);
    }
    EXPECT_EQ(page.GetDlgItem(1002 + 31)->geometry(), page.MapDialogRect(133, 90 + 18 * 15 + 1, 28, 10));
    EXPECT_TRUE(page.dataView()->isVisible());
    EXPECT_FALSE(page.waveView()->isVisible());

    // The inner tab sits at 330, 20 and follows the page's size.
    page.resize(1000, 700);
    EXPECT_EQ(page.GetDlgItem(CVexloDlg::IDC_INNER_TAB)->geometry(), QRect(330, 20, 650, 661));
    EXPECT_EQ(page.dataView()->geometry(), QRect(0, 20, 650, 641));
}

TEST_F(DebugPage, EmptyPortListAnswersAndStaysIdle)
{
    CVexloDlg page;
    auto *port = page.Item<QComboBox>(CVexloDlg::IDC_PORT);
    port->clear();
    port->setEditText(QString());
    QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{"没有发现串口！"});
    EXPECT_EQ(button(page, CVexloDlg::IDC_START_STOP)->text(), "开始调试");
    EXPECT_FALSE(page.isBusy());
}

TEST_F(DebugPage, APortThatCannotBeOpenedFailsAfterTheAttempts)
{
    CVexloDlg page;
    AimPageAt(page, QStringLiteral("/dev/kelvra-no-such-port"));
    QSignalSpy started(&page, &CVexloDlg::startFinished);
    QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    EXPECT_TRUE(page.isBusy());
    // No other command while the probe runs; "停止调试" cancels it.
    EXPECT_FALSE(page.GetDlgItem(CVexloDlg::IDC_PORT)->isEnabled());
    EXPECT_FALSE(page.GetDlgItem(CVexloDlg::IDC_REFRESH_PORTS)->isEnabled());
    EXPECT_TRUE(button(page, CVexloDlg::IDC_START_STOP)->isEnabled());
    EXPECT_EQ(button(page, CVexloDlg::IDC_START_STOP)->text(), "停止调试");
    // The status line follows the attempts while the page waits.
    const QRegularExpression attempt("^正在连接 /dev/kelvra-no-such-port：第 ([1-9]|10) 次，共 10 次$");
    EXPECT_TRUE(QTest::qWaitFor([&] { return attempt.match(status(page)).hasMatch(); }, kWaitMs)) << status(page).toStdString();
    ASSERT_TRUE(started.wait(kWaitMs));
    EXPECT_FALSE(started.first().at(0).toBool());
    EXPECT_EQ(page.starter().AttemptsMade(), 10);
    // A hint ("：请检查…") may follow by now on a busy machine.
    EXPECT_TRUE(status(page).startsWith("未能连接 /dev/kelvra-no-such-port")) << status(page).toStdString();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("打开串口失败"));
    EXPECT_TRUE(page.GetDlgItem(CVexloDlg::IDC_PORT)->isEnabled());
    EXPECT_FALSE(page.GetDlgItem(CVexloDlg::IDC_PAUSE)->isEnabled()) << "greyed before the start, greyed after";
    EXPECT_EQ(button(page, CVexloDlg::IDC_START_STOP)->text(), "开始调试");
}

// A board in a test chamber, reached through a serial device server: the
// port box takes "tcp://HOST:PORT", the adapter's supply is out of reach, and
// the run fills the views as over a cable. A bad address or a server that
// refuses is said in the network's own words.
TEST_F(DebugPage, ANetworkLinkRunsLikeAPortAndItsFailuresAreSaid)
{
    CVexloDlg page;
    page.show();
    SimulatorConfig config;
    config.slotTable = {3, 8};
    config.framesPerSecond = 200;
    config.tcpPort = 0;
    std::unique_ptr<DeviceSimulator> sim = StartSimulator(config);
    ASSERT_TRUE(sim);
    const QString address = QString::fromStdString(sim->PortPath());
    auto *power = page.Item<QComboBox>(CVexloDlg::IDC_POWER);
    power->setCurrentIndex(0); // 3.3 V chosen for a cable before
    page.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText(address);
    EXPECT_FALSE(power->isEnabled()) << "no adapter over the network";
    ASSERT_TRUE(StartDebugging(page, kWaitMs)) << messages.join('\n').toStdString();
    EXPECT_EQ(page.starter().AdapterResult(), AdapterPower::Untouched) << "the adapter is left alone";
    ASSERT_TRUE(waitForRows(page, 50));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    button(page, CVexloDlg::IDC_START_STOP)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button(page, CVexloDlg::IDC_START_STOP)->isEnabled() &&
                                             button(page, CVexloDlg::IDC_START_STOP)->text() == "开始调试"; },
                                kWaitMs));
    EXPECT_FALSE(power->isEnabled()) << "still a network link after the run";

    page.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText("tcp://bench 3:4001");
    button(page, CVexloDlg::IDC_START_STOP)->click();
    EXPECT_EQ(messages, QStringList{"网络地址“tcp://bench 3:4001”无效，请按 tcp://主机:端口 输入（端口 1 到 65535）。"});
    EXPECT_FALSE(page.isBusy()) << "refused before any attempt";

    messages.clear();
    sim.reset(); // the server is gone: nothing listens at its port
    page.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText(address);
    QSignalSpy started(&page, &CVexloDlg::startFinished);
    button(page, CVexloDlg::IDC_START_STOP)->click();
    ASSERT_TRUE(started.wait(kWaitMs));
    EXPECT_FALSE(started.first().at(0).toBool());
    const QString refused = QStringLiteral("无法连接 %1：连接被拒绝，该端口上没有服务。").arg(address);
    EXPECT_EQ(messages, QStringList{refused});
    EXPECT_EQ(status(page), refused);
    page.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText("/dev/ttyUSB0");
    EXPECT_TRUE(power->isEnabled()) << "a serial port again";
}

TEST_F(DebugPage, LiveRunBuildsThePanelAndFillsBothViews)
{
    CVexloDlg page;
    page.show();
    auto sim = startRun(page, {3, 8, 12});
    ASSERT_TRUE(sim);
    EXPECT_EQ(button(page, CVexloDlg::IDC_START_STOP)->text(), "停止调试");
    EXPECT_FALSE(page.Item<QComboBox>(CVexloDlg::IDC_PORT)->isEnabled());
    EXPECT_FALSE(page.Item<QComboBox>(CVexloDlg::IDC_BAUD)->isEnabled());
    EXPECT_FALSE(page.Item<QComboBox>(CVexloDlg::IDC_POWER)->isEnabled());
    EXPECT_TRUE(button(page, CVexloDlg::IDC_PAUSE)->isEnabled());
    ASSERT_TRUE(waitForRows(page, 3));

    const char *captions[] = {"TK03", "TK08", "TK12"};
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(check(page, s)->isVisible());
        EXPECT_EQ(check(page, s)->text(), captions[s]);
        EXPECT_TRUE(check(page, s)->isChecked());
        EXPECT_EQ(keyCombo(page, s)->count(), 3);
        EXPECT_EQ(keyCombo(page, s)->currentText(), QStringLiteral("Key%1").arg(s + 1));
        auto *a = page.Item<CColorStatic>(CVexloDlg::IDC_SWATCH_A + s);
        auto *b = page.Item<CColorStatic>(CVexloDlg::IDC_SWATCH_B + s);
        EXPECT_TRUE(a->isVisible() && b->isVisible()); // combined layout
        EXPECT_EQ(a->BkColor(), ChannelColour(s));
        EXPECT_EQ(b->BkColor(), ChannelColour(32 + s));
    }
    for (int s = 3; s < CVexloDlg::kRows; ++s) {
        EXPECT_FALSE(check(page, s)->isVisible()) << s;
        EXPECT_FALSE(keyCombo(page, s)->isVisible()) << s;
    }
    EXPECT_EQ(page.keyMap()[0], 3);
    EXPECT_EQ(page.keyMap()[1], 8);
    EXPECT_EQ(page.keyMap()[2], 12);
    EXPECT_EQ(page.keyMap()[3], -1);
    EXPECT_TRUE(button(page, CVexloDlg::IDC_KEY_TEST)->isEnabled()); // type 2 allows it

    // Separate waveforms during a run: swatch A only.
    QTest::mouseClick(page.Item<QCheckBox>(CVexloDlg::IDC_SPLIT), Qt::LeftButton);
    EXPECT_FALSE(page.Item<CColorStatic>(CVexloDlg::IDC_SWATCH_B)->isVisible());
    EXPECT_TRUE(page.Item<CColorStatic>(CVexloDlg::IDC_SWATCH_A)->isVisible());

    // The header of the table and the series of the waveform view.
    EXPECT_EQ(page.dataView()->HeaderText(0), "TIME");
    EXPECT_GE(columnOf(page.dataView(), "TK8_B"), 1);
    page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB)->tabBar()->setCurrentIndex(1);
    EXPECT_TRUE(page.waveView()->isVisible());
    EXPECT_FALSE(page.dataView()->isVisible());

    QSignalSpy ended(&page, &CVexloDlg::acquisitionEnded);
    QSignalSpy finished(&page, &CVexloDlg::runFinished);
    QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    EXPECT_EQ(button(page, CVexloDlg::IDC_START_STOP)->text(), "开始调试");
    EXPECT_FALSE(button(page, CVexloDlg::IDC_PAUSE)->isEnabled());
    EXPECT_FALSE(button(page, CVexloDlg::IDC_KEY_TEST)->isEnabled());
    EXPECT_TRUE(page.Item<QComboBox>(CVexloDlg::IDC_PORT)->isEnabled());
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(check(page, s)->isVisible());
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(page.dataView()->RowCount(), 0); // the views were told the run ended
    QTest::qWait(300);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(button(page, CVexloDlg::IDC_START_STOP)->isEnabled());
}

TEST_F(DebugPage, UncheckingAChannelRemovesItFromBothViews)
{
    CVexloDlg page;
    page.show();
    auto sim = startRun(page, {3, 8, 12});
    ASSERT_TRUE(sim);
    CDataDlg *data = page.dataView();
    const int column = columnOf(data, "TK8_B");
    ASSERT_GE(column, 1);
    EXPECT_FALSE(data->CellText(0, column).isEmpty());
    const int entry8 = 32 + 1; // series table entry of slot 1's current values
    const qint64 before = page.waveView()->PointCount(entry8);
    EXPECT_GT(before, 0);

    QTest::mouseClick(check(page, 1), Qt::LeftButton);
    EXPECT_FALSE(check(page, 1)->isChecked());
    EXPECT_EQ(page.sampleSet().displayMask.load() & (1u << 8), 0u);
    const int rowsNow = data->RowCount();
    ASSERT_TRUE(waitForRows(page, rowsNow + 2));
    const int last = data->RowCount() - 1;
    EXPECT_TRUE(data->CellText(last, column).isEmpty());
    EXPECT_FALSE(data->CellText(last, columnOf(data, "TK3_B")).isEmpty());
    // Its series is no longer drawn, but goes on taking points: ticked again,
    // the key shows with its history.
    EXPECT_FALSE(page.waveView()->Store().drawn(entry8));
    EXPECT_GT(page.waveView()->PointCount(entry8), before);
    EXPECT_GT(page.waveView()->PointCount(32 + 0), 0);

    page.OnMainWindowClosing();
}

TEST_F(DebugPage, PauseStopsTheViewsWhileTheRunGoesOn)
{
    CVexloDlg page;
    page.show();
    auto sim = startRun(page, {3, 8, 12});
    ASSERT_TRUE(sim);
    auto *pause = button(page, CVexloDlg::IDC_PAUSE);
    EXPECT_TRUE(page.liveRun().Prompt()) << "watched: frames handed over as they come";
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_EQ(pause->text(), "继续显示");
    EXPECT_FALSE(page.liveRun().Prompt()) << "paused: the reader gathers full sets";
    QTest::qWait(100); // a delivery under way when pausing may still land
    const int rows = page.dataView()->RowCount();
    const uint64_t sent = sim->GoodFramesSent();
    ASSERT_TRUE(sim->WaitForGoodFrames(sent + 40, kWaitMs));
    QTest::qWait(1000); // the reader has read them by now, without delivering
    EXPECT_EQ(page.dataView()->RowCount(), rows);

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_EQ(pause->text(), "暂停显示");
    EXPECT_TRUE(page.liveRun().Prompt());
    ASSERT_TRUE(waitForRows(page, rows + 1));
    // The sample numbers went on counting while the display was paused.
    const int timeColumn = 0;
    const qint64 lastBefore = page.dataView()->CellText(rows - 1, timeColumn).toLongLong();
    const qint64 firstAfter = page.dataView()->CellText(rows, timeColumn).toLongLong();
    EXPECT_GE(firstAfter - lastBefore, 40);

    // Minimised, nobody watches either; restored, the hand-overs come as
    // before, at once.
    page.showMinimized();
    EXPECT_FALSE(page.liveRun().Prompt());
    page.showNormal();
    EXPECT_TRUE(page.liveRun().Prompt());

    page.OnMainWindowClosing();
}

// A key map saved with another device: key 2 names channel 40, which this run
// lacks. Rows whose channel is known select it first; the others take the
// first channels not yet used, in row order.
TEST_F(DebugPage, KeyCombosFollowASavedKeyMapNamingAMissingChannel)
{
    CVexloDlg page;
    page.show();
    page.keyMap()[0] = 12;
    page.keyMap()[1] = 40;
    page.keyMap()[2] = 3;
    auto sim = startRun(page, {3, 8, 12, 5});
    ASSERT_TRUE(sim);
    const char *shown[] = {"Key3", "Key2", "Key1", "Key4"};
    const int32_t keyMap[] = {12, 8, 3, 5};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(keyCombo(page, r)->currentText(), shown[r]) << "row " << r;
        EXPECT_EQ(keyCombo(page, r)->State(), 0) << "row " << r;
        EXPECT_EQ(page.keyMap()[r], keyMap[r]) << "row " << r;
    }
    EXPECT_EQ(page.keyMap()[4], -1);
    page.OnMainWindowClosing();
}

TEST_F(DebugPage, ExchangingTwoKeysMarksThenResolves)
{
    CVexloDlg page;
    page.show();
    auto sim = startRun(page, {3, 8, 12});
    ASSERT_TRUE(sim);

    keyCombo(page, 0)->setCurrentIndex(1); // row 0 takes Key2, which row 1 shows
    EXPECT_EQ(keyCombo(page, 0)->State(), 1);
    EXPECT_EQ(keyCombo(page, 1)->State(), 1);
    EXPECT_EQ(keyCombo(page, 2)->State(), 0);
    EXPECT_EQ(page.keyMap()[0], 3);
    EXPECT_EQ(page.keyMap()[1], 8);

    keyCombo(page, 1)->setCurrentIndex(0); // row 1 takes Key1
    EXPECT_EQ(keyCombo(page, 0)->State(), 0);
    EXPECT_EQ(keyCombo(page, 1)->State(), 0);
    EXPECT_EQ(page.keyMap()[0], 8);
    EXPECT_EQ(page.keyMap()[1], 3);

    // Refreshing the port list is refused during a run.
    QTest::mouseClick(button(page, CVexloDlg::IDC_REFRESH_PORTS), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{"调试中，不允许操作！"});

    page.OnMainWindowClosing();
}

TEST_F(DebugPage, ClosingTheMainWindowDuringARunEndsCleanly)
{
    QTemporaryDir folder;
    WriteFile(folder, "Data/demo.cfg", "[General]\nChipID=7\n");
    SetProgramFolderForTesting(folder.path());
    ChipTable::instance().clear();
    std::unique_ptr<DeviceSimulator> sim;
    {
        auto dlg = std::make_unique<CKelvraDlg>();
        dlg->show();
        CVexloDlg &page = *dlg->debugPage();
        sim = startRun(page, {3, 8, 12}, 1000);
        ASSERT_TRUE(sim);
        dlg->reject(); // the close box
        EXPECT_FALSE(page.runActive());
        dlg.reset();
    }
    SetProgramFolderForTesting(QString());
    SUCCEED();
}

TEST_F(DebugPage, TwelveChannelsListTheKeysInNumericOrder)
{
    CVexloDlg page;
    page.show();
    auto sim = startRun(page, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    ASSERT_TRUE(sim);
    for (int r = 0; r < 12; ++r)
        ASSERT_EQ(keyCombo(page, r)->count(), 12) << r;
    EXPECT_EQ(keyCombo(page, 0)->itemText(9), "Key10");
    EXPECT_EQ(keyCombo(page, 0)->itemText(11), "Key12");
    EXPECT_EQ(keyCombo(page, 11)->currentText(), "Key12");
    EXPECT_TRUE(check(page, 11)->isVisible());
    EXPECT_FALSE(check(page, 12)->isVisible());
    page.OnMainWindowClosing();
}

TEST_F(DebugPage, SplittingWhileIdleLeavesTheSwatchesAlone)
{
    CVexloDlg page;
    page.show();
    auto *swatch = page.Item<CColorStatic>(CVexloDlg::IDC_SWATCH_A);
    const uint32_t before = swatch->BkColor();
    QTest::mouseClick(page.Item<QCheckBox>(CVexloDlg::IDC_SPLIT), Qt::LeftButton);
    EXPECT_EQ(swatch->BkColor(), before);
    EXPECT_FALSE(swatch->isVisible());
    EXPECT_FALSE(page.Item<CColorStatic>(CVexloDlg::IDC_SWATCH_B)->isVisible());
    // The waveform view was told; it moves its series with the next sample set.
    EXPECT_TRUE(page.waveView()->IsSplit());
}

TEST_F(DebugPage, StopRightAfterStartLeavesNoPanelOnTheIdlePage)
{
    SimulatorConfig config;
    config.slotTable = {3, 8, 12};
    config.framesPerSecond = 1000;
    DeviceSimulator sim(config);
    ASSERT_TRUE(sim.Open());
    sim.Start();
    CVexloDlg page;
    page.show();
    AimPageAtSimulator(page, sim);
    auto *startStop = button(page, CVexloDlg::IDC_START_STOP);
    // Stops at once and a little later, so that the reader's first chunk
    // lands before, during and after the stop.
    for (int delayMs : {0, 0, 5, 20, 60, 150}) {
        QSignalSpy started(&page, &CVexloDlg::startFinished);
        QSignalSpy finished(&page, &CVexloDlg::runFinished);
        QTest::mouseClick(startStop, Qt::LeftButton);
        ASSERT_TRUE(started.wait(kWaitMs)) << delayMs;
        ASSERT_TRUE(started.first().at(0).toBool()) << delayMs;
        if (delayMs > 0)
            QTest::qWait(delayMs);
        QTest::mouseClick(startStop, Qt::LeftButton);
        ASSERT_TRUE(finished.wait(kWaitMs)) << delayMs;
        QCoreApplication::processEvents();
        EXPECT_EQ(startStop->text(), "开始调试");
        for (int s = 0; s < CVexloDlg::kRows; ++s) {
            EXPECT_FALSE(check(page, s)->isVisible()) << delayMs << " slot " << s;
            EXPECT_FALSE(keyCombo(page, s)->isVisible()) << delayMs << " slot " << s;
            EXPECT_FALSE(page.Item<CColorStatic>(CVexloDlg::IDC_SWATCH_A + s)->isVisible()) << delayMs;
        }
        EXPECT_FALSE(button(page, CVexloDlg::IDC_KEY_TEST)->isEnabled()) << delayMs;
    }
}

namespace {

// The page's data and settings files, with the file dialogs answered by the test.
class DebugPageFiles : public DebugPage
{
protected:
    void SetUp() override
    {
        DebugPage::SetUp();
        SetFileDialogHandlerForTesting([this](const FileDialogRequest &request) {
            requests.push_back(request);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    void TearDown() override
    {
        SetFileDialogHandlerForTesting({});
        DebugPage::TearDown();
    }

    static bool stopRun(CVexloDlg &page)
    {
        QSignalSpy finished(&page, &CVexloDlg::runFinished);
        QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
        return finished.wait(kWaitMs);
    }

    // Lets the simulator's last frame reach the table, then ends the run.
    static bool finishRun(CVexloDlg &page, DeviceSimulator &sim, std::vector<SentFrame> &sent)
    {
        sim.Stop();
        sent = sim.SentFrames();
        const SentFrame &last = sent.back();
        const bool arrived = QTest::qWaitFor(
            [&] {
                const int row = page.dataView()->RowCount() - 1;
                return row >= 0 && page.dataView()->CellText(row, 1) == QString::number(last.base[0])
                       && page.dataView()->CellText(row, 2) == QString::number(last.current[0]);
            },
            kWaitMs);
        return stopRun(page) && arrived;
    }

    static bool replay(CVexloDlg &page, DebugPageFiles &test, const QString &file)
    {
        QSignalSpy finished(&page, &CVexloDlg::replayFinished);
        test.answers << file;
        page.OnOpenDataFile();
        return finished.wait(kWaitMs);
    }

    static QStringList dataLines(const QString &path)
    {
        const QByteArray bytes = ReadFile(path);
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2)
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    std::vector<FileDialogRequest> requests;
    QStringList answers;
};

// Table rows [first, first + count) hold the last `count` frames sent, numbered from 0.
void ExpectRowsAreTailOf(CDataDlg *table, int first, int count, const std::vector<SentFrame> &sent)
{
    ASSERT_LE(size_t(count), sent.size());
    const size_t offset = sent.size() - size_t(count);
    for (int i = 0; i < count; ++i) {
        const SentFrame &f = sent[offset + size_t(i)];
        ASSERT_EQ(table->CellText(first + i, 0), QString::number(i)) << "row " << first + i;
        for (size_t s = 0; s < f.base.size(); ++s) {
            ASSERT_EQ(table->CellText(first + i, 1 + 3 * int(s)), QString::number(f.base[s])) << "row " << first + i;
            ASSERT_EQ(table->CellText(first + i, 2 + 3 * int(s)), QString::number(f.current[s])) << "row " << first + i;
            ASSERT_EQ(table->CellText(first + i, 3 + 3 * int(s)), QString::number(int16_t(f.current[s] - f.base[s])))
                << "row " << first + i;
        }
    }
}

} // namespace

TEST_F(DebugPageFiles, TwoRecordedRunsReplayIntoTheTableInTheOrderTheyArrived)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    CVexloDlg page;
    page.show();
    answers << path; // a name that already ends in ".csv" keeps it
    page.OnSaveDataFile();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].filters, QStringList{"CSV Files (*.csv)"});
    EXPECT_EQ(requests[0].defaultSuffix, "csv") << "so that replacing run.csv is asked about when typing run";
    EXPECT_EQ(page.dataFilePath(), path);

    std::vector<SentFrame> first, second;
    auto sim = startRun(page, {3, 8, 12}, 500);
    ASSERT_TRUE(sim);
    ASSERT_TRUE(waitForRows(page, 300));
    ASSERT_TRUE(finishRun(page, *sim, first));
    const int firstCount = int(dataLines(path).size()) - 1;
    sim = startRun(page, {3, 8, 12}, 500);
    ASSERT_TRUE(sim);
    ASSERT_TRUE(waitForRows(page, 50));
    ASSERT_TRUE(finishRun(page, *sim, second));

    const QStringList lines = dataLines(path);
    EXPECT_EQ(lines.filter(QRegularExpression("^TIME")).size(), 1) << "one header, from the first run";
    EXPECT_EQ(lines[0], "TIME,TK03_R,TK03_B,TK03_D,TK08_R,TK08_B,TK08_D,TK12_R,TK12_B,TK12_D");
    EXPECT_EQ(lines.filter(QRegularExpression("^0,")).size(), 2) << "numbering restarts with each run";
    const int secondCount = int(lines.size()) - 1 - firstCount;

    ASSERT_TRUE(replay(page, *this, path));
    page.dataView()->RefreshNow();
    ASSERT_EQ(page.dataView()->RowCount(), firstCount + secondCount);
    ExpectRowsAreTailOf(page.dataView(), 0, firstCount, first);
    ExpectRowsAreTailOf(page.dataView(), firstCount, secondCount, second);
    EXPECT_EQ(page.replay().FramesDelivered(), uint64_t(firstCount + secondCount));
    EXPECT_EQ(page.replay().MisfitLines(), 0u);
    EXPECT_EQ(status(page), ReplaySummaryText(uint64_t(firstCount + secondCount), 0));
    // The end state: the path is forgotten, the channel list cleared, the
    // panel stays as a live run has it (check boxes and key numbers).
    EXPECT_TRUE(page.dataFilePath().isEmpty());
    EXPECT_EQ(page.sampleSet().channelCount, 0);
    EXPECT_EQ(check(page, 1)->text(), "TK08");
    EXPECT_TRUE(check(page, 1)->isVisible());
    EXPECT_TRUE(keyCombo(page, 2)->isVisible());
    EXPECT_FALSE(keyCombo(page, 3)->isVisible());

    // Cancelling the save dialog changes nothing; a name without ".csv" gets it.
    page.OnSaveDataFile();
    EXPECT_TRUE(page.dataFilePath().isEmpty());
    answers << dir.filePath("next");
    page.OnSaveDataFile();
    EXPECT_EQ(page.dataFilePath(), dir.filePath("next.csv"));
    answers << dir.filePath("LOUD.CSV");
    page.OnSaveDataFile();
    EXPECT_EQ(page.dataFilePath(), dir.filePath("LOUD.CSV")) << "the suffix in any case";

    // "run.txt" records into "run.txt.csv": an existing one, which the dialog
    // did not ask about, is replaced only when the user says so.
    const QString earlier = WriteFile(dir, "run.txt.csv", "earlier recording");
    QStringList questions;
    QList<bool> replies{false, true};
    SetQuestionHandlerForTesting([&](const QString &text) {
        questions << text;
        return replies.takeFirst();
    });
    answers << dir.filePath("run.txt");
    page.OnSaveDataFile();
    EXPECT_EQ(page.dataFilePath(), dir.filePath("LOUD.CSV")) << "kept after 否";
    EXPECT_TRUE(QFile::exists(earlier));
    answers << dir.filePath("run.txt");
    page.OnSaveDataFile();
    SetQuestionHandlerForTesting({});
    EXPECT_EQ(page.dataFilePath(), earlier);
    EXPECT_FALSE(QFile::exists(earlier)) << "a fresh recording after 是";
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0], QDir::toNativeSeparators(earlier) + " 已存在。\n要替换它吗？");
    answers << dir.filePath("other.txt");
    page.OnSaveDataFile();
    EXPECT_EQ(page.dataFilePath(), dir.filePath("other.txt.csv")) << "no question without a file";
    EXPECT_EQ(questions.size(), 2);
}

TEST_F(DebugPageFiles, LiveRunAndReplayNeverOverlapAndClosingDuringAReplayEndsCleanly)
{
    QTemporaryDir dir;
    QString text = "TIME,TK01_R,TK01_B,TK01_D\r\n";
    for (int i = 0; i < 50000; ++i)
        text += QStringLiteral("%1,%2,%3,%4\r\n").arg(i).arg(1000 + i % 7).arg(1000).arg(i % 7);
    const QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const QString big = WriteFile(dir, "big.csv", bytes);
    const QString noTime = WriteFile(dir, "plain.csv", QByteArray("T\0I\0M\0\r\0\n\0", 10));

    auto page = std::make_unique<CVexloDlg>();
    page->show();
    auto sim = startRun(*page, {3, 8});
    ASSERT_TRUE(sim);
    page->OnOpenDataFile();
    EXPECT_EQ(messages, QStringList{"调试中，不允许操作！"});
    EXPECT_TRUE(requests.empty()) << "refused before the dialog";
    ASSERT_TRUE(stopRun(*page));

    QSignalSpy finished(page.get(), &CVexloDlg::replayFinished);
    answers << big;
    page->OnOpenDataFile();
    EXPECT_EQ(page->dataView()->RowCount(), 0) << "the views were cleared first";
    QTest::mouseClick(button(*page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    if (finished.isEmpty()) { // a fast machine may already have finished
        EXPECT_EQ(messages.last(), "数据文件回放中，不允许操作！");
        EXPECT_EQ(button(*page, CVexloDlg::IDC_START_STOP)->text(), "开始调试");
    }
    ASSERT_TRUE(finished.size() == 1 || finished.wait(kWaitMs));
    page->dataView()->RefreshNow();
    EXPECT_EQ(page->dataView()->RowCount(), 50000);

    // A first line without "TIME": the views are cleared and nothing follows.
    ASSERT_TRUE(replay(*page, *this, noTime));
    EXPECT_EQ(page->dataView()->RowCount(), 0);
    EXPECT_EQ(page->replay().FramesDelivered(), 0u);
    EXPECT_TRUE(page->dataFilePath().isEmpty());

    answers << big;
    page->OnOpenDataFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->dataView()->RowCount() > 0; }, kWaitMs));
    page->OnMainWindowClosing();
    EXPECT_FALSE(page->replay().IsActive());
    page.reset();
}

TEST_F(DebugPageFiles, SettingsFileSavesThePagesChoicesAndLoadsThemBack)
{
    QTemporaryDir dir;
    CVexloDlg page;
    page.show();
    auto *baud = page.Item<QComboBox>(CVexloDlg::IDC_BAUD);
    auto *power = page.Item<QComboBox>(CVexloDlg::IDC_POWER);
    baud->setCurrentIndex(4); // 115200
    auto sim = startRun(page, {3, 8, 12});
    ASSERT_TRUE(sim);
    ASSERT_TRUE(stopRun(page));
    power->setCurrentIndex(1); // "5.0V"

    const QString path = dir.filePath("debug.ini");
    answers << path;
    page.OnSaveSettingsFile();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].initialName, FirstDialogFolder() + "/.ini");
    EXPECT_EQ(requests[0].filters, QStringList{"配置文件 (*.ini)"});
    EXPECT_EQ(ReadFile(path), QByteArray("[SPConfig]\r\nBaudRate=115200\r\nVol=1\r\n[Key Count]\r\nCount=3\r\n"
                                         "[Keys]\r\nKey1=3\r\nKey2=8\r\nKey3=12\r\n"));

    // A typed rate that is no number is refused before the dialog.
    baud->setEditText("fast");
    page.OnSaveSettingsFile();
    EXPECT_EQ(messages, QStringList{"波特率设置错误,请修改!"});
    EXPECT_EQ(requests.size(), 1u);

    // Loading while idle: a rate not in the list selects 9600, a Vol beyond 2
    // selects no power choice, Count 2 replaces keys 1 and 2 only.
    answers << WriteFile(dir, "other.ini", "[SPConfig]\nBaudRate=300\nVol=7\n[Key Count]\nCount=2\n[Keys]\nKey1=12\nKey2=3\n");
    page.OnOpenSettingsFile();
    EXPECT_EQ(requests.back().initialName, FirstDialogFolder() + "/*.ini");
    EXPECT_EQ(requests.back().filters, (QStringList{"配置文件 (*.ini)", "All Files (*.*)"}));
    EXPECT_EQ(baud->currentIndex(), 0);
    EXPECT_EQ(baud->currentText(), "9600");
    EXPECT_EQ(power->currentIndex(), -1);
    EXPECT_EQ(page.keyMap()[0], 12);
    EXPECT_EQ(page.keyMap()[1], 3);
    EXPECT_EQ(page.keyMap()[2], 12);

    // Vol 0 is the first power choice, not "none".
    answers << WriteFile(dir, "low.ini", "[SPConfig]\nBaudRate=9600\nVol=0\n");
    page.OnOpenSettingsFile();
    EXPECT_EQ(power->currentIndex(), 0);
    EXPECT_EQ(power->currentText(), "3.3V");

    answers << path;
    page.OnOpenSettingsFile();
    EXPECT_EQ(baud->currentText(), "115200");
    EXPECT_EQ(power->currentIndex(), 1);
    EXPECT_EQ(page.keyMap()[0], 3);
}

TEST_F(DebugPageFiles, TheHistoryLimitComesFromTheSettingsFileAndIsSavedAgain)
{
    QTemporaryDir dir;
    CVexloDlg page;
    const FrameHistory &history = *page.waveView()->Frames();
    EXPECT_EQ(history.budget(), DefaultHistoryBudget());
    answers << WriteFile(dir, "limit.ini", "[SPConfig]\nBaudRate=9600\n[History]\nMemoryMB=64\n");
    page.OnOpenSettingsFile();
    EXPECT_EQ(history.budget(), uint64_t(64) << 20);
    const QString saved = dir.filePath("saved.ini");
    answers << saved;
    page.OnSaveSettingsFile();
    EXPECT_TRUE(ReadFile(saved).endsWith("[History]\r\nMemoryMB=64\r\n"));
    // A file without the key, or with one that is no number, means the default.
    answers << WriteFile(dir, "plain.ini", "[History]\nMemoryMB=lots\n");
    page.OnOpenSettingsFile();
    EXPECT_EQ(history.budget(), DefaultHistoryBudget());
}

TEST_F(DebugPageFiles, LoadingDuringALiveRunReselectsTheKeysAndLeavesBaudAndPowerAlone)
{
    QTemporaryDir dir;
    CVexloDlg page;
    page.show();
    auto sim = startRun(page, {3, 8, 12});
    ASSERT_TRUE(sim);
    auto *baud = page.Item<QComboBox>(CVexloDlg::IDC_BAUD);
    auto *power = page.Item<QComboBox>(CVexloDlg::IDC_POWER);
    answers << WriteFile(dir, "swap.ini",
                         "[SPConfig]\r\nBaudRate=115200\r\nVol=0\r\n[Key Count]\r\nCount=3\r\n[Keys]\r\nKey1=8\r\nKey2=3\r\nKey3=12\r\n");
    page.OnOpenSettingsFile();
    EXPECT_EQ(baud->currentText(), "9600");
    EXPECT_EQ(power->currentIndex(), 2);
    EXPECT_EQ(keyCombo(page, 0)->currentText(), "Key2"); // row 0 (TK03) is key 2
    EXPECT_EQ(keyCombo(page, 1)->currentText(), "Key1");
    EXPECT_EQ(keyCombo(page, 2)->currentText(), "Key3");
    EXPECT_EQ(page.keyMap()[0], 8);

    // A key given twice is refused before the dialog.
    keyCombo(page, 1)->setCurrentIndex(1);
    ASSERT_EQ(keyCombo(page, 0)->State(), 1);
    page.OnSaveSettingsFile();
    EXPECT_EQ(messages, QStringList{"键值重复设置,请修改!"});
    EXPECT_EQ(requests.size(), 1u);
    page.OnMainWindowClosing();
}

TEST_F(DebugPage, TheMemoryBudgetDropsTheOldestFramesFromBothViewsAndSaysSo)
{
    CVexloDlg page;
    page.resize(1000, 600);
    page.show();
    page.ApplyHistoryBudget(QStringLiteral("1")); // below the least: the least
    EXPECT_FALSE(page.historyNotice()->isVisible());
    // Values that jump over the whole range every frame: the most memory a frame can take.
    auto set = std::make_unique<SampleSet>();
    set->channelCount = 32;
    for (int s = 0; s < 32; ++s)
        set->channelNumbers[s] = uint8_t(s);
    set->sampleCount = 128;
    uint32_t rng = 1, number = 0;
    for (int i = 0; i < 800; ++i) {
        for (int j = 0; j < 128; ++j) {
            set->sampleNumbers[j] = number++;
            for (int s = 0; s < 32; ++s) {
                rng = rng * 1664525u + 1013904223u;
                set->baseValues[s][j] = uint16_t(rng >> 16);
                set->currentValues[s][j] = uint16_t(rng);
                set->differenceValues[s][j] = int16_t(rng >> 8);
            }
        }
        page.DeliverToViews(*set);
    }
    page.dataView()->RefreshNow();
    ASSERT_TRUE(page.historyNotice()->isVisible());
    EXPECT_TRUE(page.historyNotice()->text().contains(QStringLiteral("帧")));
    // Both views begin at the same frame and end at the newest.
    const int rows = page.dataView()->RowCount();
    EXPECT_LT(rows, 800 * 128);
    EXPECT_EQ(rows % 4096, 0);
    EXPECT_EQ(page.waveView()->PointCount(0), rows);
    EXPECT_EQ(page.dataView()->CellText(0, 0), QString::number(800 * 128 - rows));
    EXPECT_EQ(page.dataView()->CellText(rows - 1, 0), QString::number(800 * 128 - 1));
    EXPECT_EQ(page.dataView()->CellText(rows - 1, 96), QString::number(set->differenceValues[31][127]));
}

TEST_F(DebugPage, StatusLineCountsWhatTheSimulatorSent)
{
    SimulatorConfig config;
    config.slotTable = {3, 8, 12};
    config.noise = 30; // the last row then tells the last frame apart
    config.framesPerSecond = 500;
    config.badChecksumEvery = 5;
    config.garbageEvery = 3;
    config.garbageBytes = 7;
    config.maxFrames = 1001; // the last frame is good and has no garbage after it
    DeviceSimulator sim(config);
    ASSERT_TRUE(sim.Open());
    sim.Start();
    CVexloDlg page;
    page.show();
    AimPageAtSimulator(page, sim);
    ASSERT_TRUE(StartDebugging(page, kWaitMs));
    // The reader joined the stream somewhere in the first burst; count the second one.
    ASSERT_TRUE(waitForAllSent(page, sim));
    const LinkHealth::Snapshot before = page.liveRun().Health().Read();
    const uint64_t goodBefore = sim.GoodFramesSent(), badBefore = sim.BadChecksumFramesSent(),
                   garbageBefore = sim.GarbageBytesSent();
    sim.Stop();
    sim.Start();
    ASSERT_TRUE(waitForAllSent(page, sim));
    const LinkHealth::Snapshot after = page.liveRun().Health().Read();
    EXPECT_EQ(after.goodFrames - before.goodFrames, sim.GoodFramesSent() - goodBefore);
    EXPECT_EQ(after.badChecksumFrames - before.badChecksumFrames, sim.BadChecksumFramesSent() - badBefore);
    EXPECT_EQ(after.skippedBytes - before.skippedBytes, sim.GarbageBytesSent() - garbageBefore);
    EXPECT_GT(sim.BadChecksumFramesSent() - badBefore, 150u);
    EXPECT_EQ(after.lostAtMs, 0);

    // The line shows these totals (thousands with commas), never as an alarm.
    page.RefreshStatusLine();
    const QString line = status(page);
    EXPECT_TRUE(line.contains(QStringLiteral("好帧 %1").arg(QLocale::c().toString(qulonglong(after.goodFrames)))))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("校验错 %1").arg(after.badChecksumFrames))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("跳过 %1 字节").arg(QLocale::c().toString(qulonglong(after.skippedBytes)))))
        << line.toStdString();
    EXPECT_FALSE(alarmed(page));

    QSignalSpy finished(&page, &CVexloDlg::runFinished);
    QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_TRUE(status(page).startsWith("调试已停止")) << status(page).toStdString();
}

TEST_F(DebugPage, ALostPortIsTakenUpAgainWhenItsPathComesBack)
{
    // The port's path is a link, as a re-plugged adapter comes back under the
    // same name while each pseudo-terminal gets a new one.
    QTemporaryDir folder;
    const QString port = folder.filePath("ttyKELVRA");
    SimulatorConfig config;
    config.slotTable = {3, 8, 12};
    config.noise = 30;
    config.framesPerSecond = 300;
    DeviceSimulator first(config);
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(QFile::link(QString::fromStdString(first.PortPath()), port));
    first.Start();
    CVexloDlg page;
    page.show();
    AimPageAt(page, port);
    ASSERT_TRUE(StartDebugging(page, kWaitMs));
    ASSERT_TRUE(waitForRows(page, 20));

    // Unplugged: the line turns red and says since when. The path goes with the
    // device: the terminal's own name may be taken by any other terminal opened
    // on this machine meanwhile, which the run must not pick up in its place.
    ASSERT_TRUE(QFile::remove(port)); // first, or the dangling path may lead to a terminal opened elsewhere
    first.ClosePort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(page).startsWith("设备已断开"); }, kWaitMs))
        << status(page).toStdString();
    EXPECT_TRUE(alarmed(page));
    EXPECT_TRUE(status(page).contains(port));
    EXPECT_EQ(button(page, CVexloDlg::IDC_START_STOP)->text(), "停止调试");
    // The reader hands every set over before it notices the loss, so the table is complete now.
    const int rowsBefore = page.dataView()->RowCount();

    // Plugged in again: the same path leads to a new terminal.
    config.maxFrames = 400;
    DeviceSimulator second(config);
    ASSERT_TRUE(second.Open());
    ASSERT_TRUE(QFile::link(QString::fromStdString(second.PortPath()), port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.liveRun().IsPortOpen(); }, kWaitMs));
    second.Start();
    ASSERT_TRUE(waitForAllSent(page, second));
    // Every frame after the return is in the table, in order.
    const std::vector<SentFrame> sent = second.SentFrames();
    ASSERT_EQ(page.dataView()->RowCount(), rowsBefore + int(sent.size()));
    const int column = columnOf(page.dataView(), "TK8_R");
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(page.dataView()->CellText(rowsBefore + int(i), column).toInt(), sent[i].current[1]) << i;
    page.RefreshStatusLine();
    EXPECT_FALSE(alarmed(page));
    EXPECT_TRUE(QRegularExpression(" · \\d\\d:\\d\\d:\\d\\d 断开，\\d\\d:\\d\\d:\\d\\d 恢复$").match(status(page)).hasMatch())
        << status(page).toStdString();
    EXPECT_EQ(page.liveRun().Health().Read().returns, 1u);

    // Lost again, and stopped while waiting for it.
    ASSERT_TRUE(QFile::remove(port));
    second.ClosePort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(page).startsWith("设备已断开"); }, kWaitMs));
    QSignalSpy finished(&page, &CVexloDlg::runFinished);
    QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_FALSE(page.runActive());
    EXPECT_FALSE(check(page, 0)->isVisible());
    EXPECT_FALSE(alarmed(page));
}

TEST_F(DebugPage, EveryReturnOfTheDeviceCountsOnce)
{
    QTemporaryDir folder;
    const QString port = folder.filePath("ttyKELVRA");
    SimulatorConfig config;
    config.slotTable = {3, 8, 12};
    config.noise = 30;
    config.framesPerSecond = 500;
    CVexloDlg page;
    page.show();
    AimPageAt(page, port);

    constexpr uint32_t kReplugs = 19;
    for (uint32_t plug = 0; plug <= kReplugs; ++plug) {
        SCOPED_TRACE(plug);
        DeviceSimulator sim(config);
        ASSERT_TRUE(sim.Open());
        ASSERT_TRUE(QFile::link(QString::fromStdString(sim.PortPath()), port));
        const int rowsBefore = page.dataView()->RowCount();
        if (plug == 0) {
            sim.Start(); // the start probes the stream
            QSignalSpy started(&page, &CVexloDlg::startFinished);
            QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
            ASSERT_TRUE(started.wait(kWaitMs));
            ASSERT_TRUE(started.first().at(0).toBool());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return page.liveRun().IsPortOpen(); }, kWaitMs));
            sim.Start();
        }
        ASSERT_TRUE(waitForRows(page, rowsBefore + 1));
        EXPECT_EQ(page.liveRun().Health().Read().returns, plug);
        page.RefreshStatusLine();
        if (plug > 0)
            EXPECT_TRUE(status(page).contains(QStringLiteral("重连 %1 次").arg(plug))) << status(page).toStdString();
        if (plug == kReplugs)
            break;
        // The path goes first, as with a real unplug. Closed first, the
        // terminal's name is free while the path still leads to it: another
        // program's new terminal (parallel tests open many) could take it,
        // and the run would rightly count that as the device coming back,
        // and its loss and the next plug as one more return.
        ASSERT_TRUE(QFile::remove(port));
        sim.ClosePort();
        ASSERT_TRUE(QTest::qWaitFor([&] { return status(page).startsWith("设备已断开"); }, kWaitMs))
            << status(page).toStdString();
    }
    EXPECT_EQ(page.liveRun().Health().Read().returns, kReplugs);
    QSignalSpy finished(&page, &CVexloDlg::runFinished);
    QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(kWaitMs));
}

TEST_F(DebugPage, APortRefusedForLackOfPermissionSaysHowToFixIt)
{
    CVexloDlg page;
    page.show();
    // Tests run as root, who may open anything: the probe reports the refusal
    // as the serial port does for a user outside the port's group.
    page.starter().SetProbe([](const QString &, int32_t, bool *denied, bool *) {
        *denied = true;
        return 0;
    });
    AimPageAt(page, QStringLiteral("/dev/kelvra-locked"));
    QSignalSpy started(&page, &CVexloDlg::startFinished);
    QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    ASSERT_TRUE(started.wait(kWaitMs));
    EXPECT_EQ(status(page), PortPermissionText("/dev/kelvra-locked", PortAccess{}));
    EXPECT_TRUE(status(page).contains("sudo usermod -aG dialout"));
    EXPECT_TRUE(alarmed(page));
    ASSERT_EQ(messages.size(), 1); // the usual failure box still comes
}

// A refusal names the device file's real owner and group and whether this
// user is in that group, instead of always sending the user to "dialout".
TEST(PortPermission, NamesOwnerGroupAndMembership)
{
    QTemporaryDir dir;
    const QString port = WriteFile(dir, "ttyFAKE0", "");
    const QByteArray local = QFile::encodeName(port);
    struct Case { gid_t gid; mode_t mode; bool member; const char *expect; };
    // Tests run as root, who may set its own supplementary groups; group 20 is
    // "dialout" on Debian.
    const Case cases[] = {
        {20, 0660, false, "当前用户不在 dialout 组中：请执行 sudo usermod -aG dialout $USER"},
        {20, 0660, true, "当前用户已在 dialout 组中，但本次登录还未生效"},
        {20, 0600, false, "只有属主能打开它"},
        {0, 0660, false, "只有属主能打开它"},
    };
    std::vector<gid_t> own(size_t(std::max(getgroups(0, nullptr), 0)));
    own.resize(size_t(std::max(getgroups(int(own.size()), own.data()), 0)));
    for (const Case &c : cases) {
        std::vector<gid_t> groups = own;
        if (c.member)
            groups.push_back(20);
        ASSERT_EQ(::setgroups(groups.size(), groups.data()), 0);
        ASSERT_EQ(::chown(local.constData(), 0, c.gid), 0);
        ASSERT_EQ(::chmod(local.constData(), c.mode), 0);
        const PortAccess access = DescribePortAccess(port);
        ASSERT_TRUE(access.known);
        const QString text = PortPermissionText(port, access);
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.startsWith(QStringLiteral("无权打开 %1（属主 root，组 %2，权限 ").arg(port, access.group)));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.expect)));
    }
    ASSERT_EQ(::setgroups(own.size(), own.data()), 0);
    EXPECT_FALSE(DescribePortAccess(dir.filePath("gone")).known);
}

// The probe opened the port but heard nothing: the status says so; and the
// start can be cancelled with "停止调试" before its attempts are used up.
TEST_F(DebugPage, SilentPortSaysSoAndTheStartCanBeCancelled)
{
    CVexloDlg page;
    page.show();
    std::atomic<int> attempts{0};
    page.starter().SetProbe([&](const QString &, int32_t, bool *, bool *opened) {
        ++attempts;
        *opened = true;
        QThread::msleep(50);
        return 0;
    });
    AimPageAt(page, QStringLiteral("/dev/ttyQUIET0"));
    QSignalSpy started(&page, &CVexloDlg::startFinished);
    QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    ASSERT_TRUE(started.wait(kWaitMs));
    EXPECT_EQ(status(page), "已打开 /dev/ttyQUIET0，但没有收到数据：请检查接线、供电和波特率");
    EXPECT_EQ(attempts.load(), RunStarter::kAttempts);

    messages.clear();
    attempts = 0;
    started.clear();
    QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return attempts.load() >= 1; }, kWaitMs));
    QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton); // "停止调试"
    ASSERT_TRUE(started.size() == 1 || started.wait(kWaitMs));
    EXPECT_FALSE(started.first().at(0).toBool());
    EXPECT_LT(attempts.load(), RunStarter::kAttempts);
    EXPECT_EQ(status(page), "已停止连接 /dev/ttyQUIET0");
    EXPECT_TRUE(messages.isEmpty()) << "a cancelled start is no failure";
    EXPECT_EQ(button(page, CVexloDlg::IDC_START_STOP)->text(), "开始调试");
    EXPECT_TRUE(page.GetDlgItem(CVexloDlg::IDC_PORT)->isEnabled());
    EXPECT_FALSE(page.isBusy());
}

// A baud text that is not a whole positive number is refused before the
// adapter or the port is touched.
TEST_F(DebugPage, BaudTextThatIsNoWholeNumberIsRefusedBeforeAnythingOpens)
{
    CVexloDlg page;
    std::atomic<int> probes{0};
    page.starter().SetProbe([&](const QString &, int32_t, bool *, bool *) { return ++probes, 0; });
    page.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText("/dev/ttyUSB9");
    for (const char *typed : {"11520O", "abc", "0", "-9600", "9600 baud"}) {
        messages.clear();
        page.Item<QComboBox>(CVexloDlg::IDC_BAUD)->setEditText(QString::fromLatin1(typed));
        QTest::mouseClick(button(page, CVexloDlg::IDC_START_STOP), Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{"波特率设置错误,请修改!"}) << typed;
        EXPECT_FALSE(page.isBusy()) << typed;
        EXPECT_EQ(button(page, CVexloDlg::IDC_START_STOP)->text(), "开始调试");
    }
    EXPECT_EQ(probes.load(), 0);
}

// While a replay runs the status line counts its frames and how far through
// the file it is; a second replay never shows the end of the first.
TEST_F(DebugPageFiles, StatusLineShowsTheReplaysProgressThenItsEnd)
{
    QTemporaryDir dir;
    QString text = "TIME,TK01_R,TK01_B,TK01_D\r\n";
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("%1,%2,%3,%4\r\n").arg(i).arg(1000 + i % 7).arg(1000).arg(i % 7);
    const QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const QString big = WriteFile(dir, "big.csv", bytes);

    CVexloDlg page;
    page.show();
    ASSERT_TRUE(replay(page, *this, big));
    EXPECT_EQ(status(page), ReplaySummaryText(200000, 0));
    EXPECT_EQ(page.replay().PercentRead(), 100);

    QSignalSpy finished(&page, &CVexloDlg::replayFinished);
    answers << big;
    page.OnOpenDataFile();
    EXPECT_FALSE(status(page).startsWith("回放结束")) << status(page).toStdString();
    const QRegularExpression progress("^回放中 · (\\d+) 帧 · (\\d+) %$");
    int lastPercent = 0;
    qint64 lastFrames = 0;
    while (finished.isEmpty()) {
        const QRegularExpressionMatch m = progress.match(status(page));
        ASSERT_TRUE(m.hasMatch()) << status(page).toStdString();
        EXPECT_GE(m.captured(2).toInt(), lastPercent);
        EXPECT_GE(m.captured(1).toLongLong(), lastFrames);
        lastPercent = m.captured(2).toInt();
        lastFrames = m.captured(1).toLongLong();
        QTest::qWait(20);
    }
    EXPECT_LE(lastPercent, 100);
    EXPECT_EQ(status(page), ReplaySummaryText(200000, 0));
    EXPECT_EQ(ReplayProgressText(135423, 27), "回放中 · 135423 帧 · 27 %");
}

// F5 starts and stops debugging from either page, F6 pauses the display, and
// Ctrl+Q asks before it ends a live run (and not when idle).
TEST_F(DebugPage, KeysStartPauseAndQuitAskingFirstDuringARun)
{
    QTemporaryDir folder;
    WriteFile(folder, "Data/demo.cfg", "[General]\nChipID=7\n");
    SetProgramFolderForTesting(folder.path());
    ChipTable::instance().clear();
    QStringList questions;
    SetQuestionHandlerForTesting([&](const QString &text) {
        questions << text;
        return false;
    });
    {
        CKelvraDlg dlg;
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        CVexloDlg &page = *dlg.debugPage();
        SimulatorConfig config;
        config.slotTable = {3, 8};
        config.frameType = 2;
        DeviceSimulator sim(config);
        ASSERT_TRUE(sim.Open());
        sim.Start();
        AimPageAtSimulator(page, sim);

        QSignalSpy started(&page, &CVexloDlg::startFinished);
        QTest::keyClick(&dlg, Qt::Key_F5); // while "配置" is shown
        EXPECT_EQ(dlg.tabControl()->GetCurSel(), 1);
        ASSERT_TRUE(started.wait(kWaitMs));
        ASSERT_TRUE(started.first().at(0).toBool());
        QTest::keyClick(&dlg, Qt::Key_F6);
        EXPECT_EQ(button(page, CVexloDlg::IDC_PAUSE)->text(), "继续显示");

        QTest::keyClick(&dlg, Qt::Key_Q, Qt::ControlModifier);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains("确定要退出吗"));
        EXPECT_TRUE(dlg.isVisible()) << "否 keeps the run";
        EXPECT_TRUE(page.runActive());

        QSignalSpy finished(&page, &CVexloDlg::runFinished);
        QTest::keyClick(&dlg, Qt::Key_F5);
        ASSERT_TRUE(finished.wait(kWaitMs));
        QTest::keyClick(&dlg, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(questions.size(), 1) << "nothing to lose when idle";
        EXPECT_FALSE(dlg.isVisible());
    }
    SetQuestionHandlerForTesting({});
    SetProgramFolderForTesting(QString());
}

// "噪声频谱": a key with a tone shows it at the tone's frequency (in Hz at the
// rate the status line measures), a quiet key does not; on a replayed file
// the tab and kelvra-cli spectrum give the same figures for the same frames.
TEST_F(DebugPageFiles, TheSpectrumTabFindsATonesKeyAndAgreesWithTheCommandLine)
{
    CVexloDlg page;
    page.resize(1200, 800);
    page.show();
    page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB)->tabBar()->setCurrentIndex(3);
    NoiseSpectrumView *tab = page.spectrumView();
    ASSERT_TRUE(tab->isVisible());
    tab->PointsBox()->setCurrentIndex(0); // 1024
    SimulatorConfig config;
    config.slotTable = {3, 8, 12};
    config.framesPerSecond = 400;
    config.noise = 2;
    config.tones = {{1, 20, 25}}; // TK8: 20 Hz at 400 frames a second
    std::unique_ptr<DeviceSimulator> sim = StartRunOnSimulator(page, config, kWaitMs);
    ASSERT_TRUE(sim);
    ASSERT_TRUE(waitForRows(page, 1500));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->Note()->text().contains("帧/秒"); }, kWaitMs)) << "a measured rate";
    tab->RefreshNow();
    const std::vector<KeySpectrum> live = tab->Shown();
    ASSERT_EQ(live.size(), 3u);
    const double rate = live[1].binWidth * 256; // segments of 1024 / 4
    EXPECT_NEAR(rate, 400, 40);
    ASSERT_FALSE(live[1].peaks.empty());
    EXPECT_NEAR(live[1].peaks[0].frequency, 20 * rate / 400, live[1].binWidth) << "the tone in the frames' time";
    EXPECT_NEAR(live[1].peaks[0].amplitude, 25 / std::sqrt(2.0), 2);
    for (size_t k : {0u, 2u})
        EXPECT_LT(live[k].peaks.empty() ? 0 : live[k].peaks[0].amplitude, 2) << "no tone on TK" << live[k].channel;
    EXPECT_TRUE(tab->PeakTable()->item(1, 2)->text().contains(" Hz：")) << tab->PeakTable()->item(1, 2)->text().toStdString();
    ASSERT_TRUE(stopRun(page));

    // The same figures from the tab and from the command line on one file.
    QTemporaryDir dir;
    const QString file = WriteRecording(dir.filePath("tone.csv"), {3, 8}, 3000, [](int slot, int i) {
        return int16_t(std::lround((slot ? 9 : 4) * std::sin(0.37 * i)) + (i * 5 + slot) % 3);
    });
    ASSERT_TRUE(replay(page, *this, file));
    tab->RefreshNow();
    const std::vector<KeySpectrum> replayed = tab->Shown();
    EXPECT_TRUE(tab->Note()->text().contains("周期/帧")) << "a data file has no clock";
    QProcess cli;
    cli.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra-cli"), {"spectrum", file, "--points", "1024", "--json"});
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QJsonArray keys = QJsonDocument::fromJson(cli.readAllStandardOutput()).object()["keys"].toArray();
    ASSERT_EQ(keys.size(), 2);
    ASSERT_EQ(replayed.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const QJsonObject key = keys[k].toObject();
        EXPECT_EQ(key["channel"].toInt(), replayed[size_t(k)].channel);
        EXPECT_DOUBLE_EQ(key["floor"].toDouble(), replayed[size_t(k)].floor);
        const QJsonArray peaks = key["peaks"].toArray();
        ASSERT_EQ(size_t(peaks.size()), replayed[size_t(k)].peaks.size());
        for (int p = 0; p < peaks.size(); ++p) {
            EXPECT_DOUBLE_EQ(peaks[p].toObject()["cycles_per_frame"].toDouble(), replayed[size_t(k)].peaks[size_t(p)].frequency);
            EXPECT_DOUBLE_EQ(peaks[p].toObject()["amplitude"].toDouble(), replayed[size_t(k)].peaks[size_t(p)].amplitude);
        }
    }
}

