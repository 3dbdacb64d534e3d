// The key status page: its tiles at 1 to 32 channels, and a live run through
// the debugging page against the device simulator's scripted presses, then the
// same run replayed from its data file.

#include "DeviceSimulator.h"
#include "support/SimulatorPage.h"
#include "debugpage/CVexloDlg.h"
#include "debugpage/KeyStatusView.h"
#include "platform/CTabCtrl.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "views/CDataDlg.h"
#include "views/CWaveDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Failures show texts as text.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Upper bound for each wait on the simulator or the page. qWaitFor and QSignalSpy::wait return as
// soon as their condition holds, so this bound only matters when a run stalls.
constexpr int kWaitMs = 20000;

// Channel numbers equal slot numbers here, so the last tile's title is TK followed by its slot,
// zero-padded to two digits. That is what the layout test checks.
std::unique_ptr<SampleSet> QuietSet(int channels)
{
    auto set = std::make_unique<SampleSet>();
    set->channelCount = uint8_t(channels);
    for (int s = 0; s < channels; ++s)
        set->channelNumbers[s] = uint8_t(s);
    set->compareValue = 30;
    set->sampleCount = 10;
    return set;
}

} // namespace

// The tiles are expected row-major, with kColumns to a line (four, as the test's name has it).
// With 12 channels that gives 4 columns and 3 rows. With 3 channels it gives a single row of 3
// columns.
TEST(KeyStatusView, OneTilePerChannelFourToALineInsideThePage)
{
    for (int channels : {1, 3, 12, 32}) {
        SCOPED_TRACE(channels);
        KeyStatusView view;
        view.resize(845, 723);
        view.show();
        auto set = QuietSet(channels);
        // A run is started before the first set, just as the page does it.
        view.StartRun(true);
        view.OnSampleSet(*set);
        // Forces the refresh at once, so the checks need not wait for the refresh interval.
        view.RefreshNow();
        const int columns = std::min(channels, KeyStatusView::kColumns);
        // Ceiling division. 32 channels give 8 rows, 12 give 3 and 1 gives 1.
        const int rows = (channels + columns - 1) / columns;
        QRect all;
        for (int s = 0; s < channels; ++s) {
            const QRect r = view.TileRect(s);
            // A tile lies below tile 0 exactly when its index reaches the column count. It lies to
            // the right of tile 0 exactly when its index is not a multiple of that count.
            EXPECT_EQ(r.top() > view.TileRect(0).top(), s >= columns) << s;
            EXPECT_EQ(r.left() > view.TileRect(0).left(), s % columns != 0) << s;
            for (int t = 0; t < s; ++t)
                EXPECT_FALSE(r.intersects(view.TileRect(t))) << s << " and " << t;
            all = all.united(r);
        }
        // The test treats the tile rectangles as sitting 26 pixels below the view's top edge.
        // Shifted down by that much, all tiles must still fit in the view.
        EXPECT_TRUE(QRect(QPoint(0, 0), view.size()).contains(all.translated(0, 26)));
        // Tiles share the width; at 32 channels they fill eight lines.
        EXPECT_GE(view.TileRect(0).width(), 845 / columns - 20);
        if (channels == 32)
            EXPECT_GE(view.TileRect(31).bottom(), 723 - 26 - 2 * view.TileRect(0).height());
        EXPECT_EQ(view.Tile(channels - 1).title, QStringLiteral("TK%1").arg(channels - 1, 2, 10, QLatin1Char('0')));
        // Rows are counted back from the last tile's offset. At 32 channels it sits 7 tile heights
        // below tile 0, so 7 + 1 = 8 rows.
        EXPECT_EQ(rows, (view.TileRect(channels - 1).top() - view.TileRect(0).top()) / view.TileRect(0).height() + 1);
    }
}

TEST(KeyStatusView, DrawsOnlyWhileShown)
{
    KeyStatusView view;
    view.resize(600, 400);
    auto set = QuietSet(4);
    set->sampleCount = 5;
    view.StartRun(true);
    view.OnSampleSet(*set);
    view.RefreshNow();
    // The view was never shown, so even a forced refresh paints nothing.
    EXPECT_EQ(view.PaintCount(), 0);
    // Hidden, the figures still follow the sets, and no timer wakes the
    // window's thread for a page nobody sees.
    for (int i = 0; i < 20; ++i)
        view.OnSampleSet(*set);
    // While hidden, a new set schedules no refresh at all.
    EXPECT_FALSE(view.RefreshPending());
    // Waits three refresh intervals to show that no deferred paint arrives later either.
    QTest::qWait(3 * KeyStatusView::kRefreshIntervalMs);
    EXPECT_EQ(view.PaintCount(), 0);
    // 21 sets of 5 samples give 105 samples. The latest kEdgeGuard of them are held back from the
    // noise, and 105 − kEdgeGuard stays below the noise window.
    EXPECT_EQ(view.Status().ChannelStatus(0).noiseSamples, 21 * 5 - KeyStatus::kEdgeGuard);

    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.PaintCount() > 0; }, 2000));
    const int painted = view.PaintCount();
    // Sets come faster than refreshes: one paint per interval at most.
    QElapsedTimer clock;
    clock.start();
    // 50 sets about 2 ms apart arrive faster than the view refreshes.
    for (int i = 0; i < 50; ++i) {
        view.OnSampleSet(*set);
        QTest::qWait(2);
    }
    QTest::qWait(2 * KeyStatusView::kRefreshIntervalMs);
    EXPECT_GT(view.PaintCount(), painted);
    // Paints may number at most the elapsed whole intervals plus one. For instance, 300 ms at a
    // 100 ms interval would allow 4.
    EXPECT_LE(view.PaintCount() - painted, clock.elapsed() / KeyStatusView::kRefreshIntervalMs + 1);
}

namespace {

constexpr double kFirstPress = 5;    // seconds after the stream starts
constexpr double kPressEvery = 1.0;  // a press of half a second, then as long released
// Key 0 is pressed three times, key 1 twice, key 2 once and key 3 never. Key 3 is the channel left
// without an SNR.
constexpr int kPresses[] = {3, 2, 1, 0};
// Each key's press height. All are above the threshold of 50 except the unpressed key's 0.
constexpr int kDeltas[] = {120, 90, 70, 0};

// Message boxes are collected into a list instead of being shown. Every file dialog is answered
// with run.csv in a temporary directory, so the save before the run and the open for the replay
// hit the same file.
class KeyStatusLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageHandlerForTesting([this](const QString &text) { messages << text; });
        SetFileDialogHandlerForTesting([this](const FileDialogRequest &) { return dir.filePath("run.csv"); });
    }
    void TearDown() override
    {
        // Clearing both handlers keeps later tests from writing into this fixture after it is
        // gone.
        SetMessageHandlerForTesting({});
        SetFileDialogHandlerForTesting({});
    }

    QStringList messages;
    QTemporaryDir dir;
};

} // namespace

TEST_F(KeyStatusLive, EachPressCountsOnceAndANeverPressedKeyHasNoSnr)
{
    SimulatorConfig config;
    // These channel numbers reappear as the tile titles TK03, TK08, TK12 and TK20.
    config.slotTable = {3, 8, 12, 20};
    config.frameType = 2;     // difference = current - base; device thresholds 50, compare value 30
    config.thresholds = {50};
    config.noise = 3;
    config.framesPerSecond = 200;
    // Press times advance one second per press: key 0 at 5, 6 and 7 s, key 1 at 8 and 9 s, and key
    // 2 at 10 s. That leaves pressesEnd at 11 s.
    double at = kFirstPress;
    for (int key = 0; key < 4; ++key)
        for (int p = 0; p < kPresses[key]; ++p, at += kPressEvery)
            config.presses.push_back(KeyPress{key, at, kPressEvery / 2, kDeltas[key]});
    const double pressesEnd = at;
    DeviceSimulator sim(config);
    ASSERT_TRUE(sim.Open());
    QElapsedTimer clock;
    sim.Start();
    // The clock starts together with the stream, so the press times in seconds can be compared
    // with clock.elapsed().
    clock.start();

    CVexloDlg page;
    page.resize(1300, 800);
    page.show();
    AimPageAtSimulator(page, sim);
    auto *tab = page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB);
    ASSERT_EQ(tab->GetItemCount(), 4);
    EXPECT_EQ(tab->tabBar()->tabText(2), "按键状态");
    EXPECT_EQ(tab->tabBar()->tabText(3), "噪声频谱");
    // Tab index 2 is the key status page. Showing it must hide both the wave view and the data
    // view.
    tab->tabBar()->setCurrentIndex(2);
    KeyStatusView *view = page.keyStatusView();
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(page.waveView()->isVisible());
    EXPECT_FALSE(page.dataView()->isVisible());

    // Saving has to be armed before Start, or the run would not reach run.csv for the replay.
    page.OnSaveDataFile(); // the run goes into run.csv for the replay below
    QSignalSpy started(&page, &CVexloDlg::startFinished);
    page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
    ASSERT_TRUE(started.wait(kWaitMs));
    ASSERT_TRUE(started.at(0).at(0).toBool());
    // The run must be up by 4.5 s, half a second ahead of the first press at 5 s.
    ASSERT_LT(clock.elapsed(), qint64(kFirstPress * 1000) - 500) << "the run took too long to start";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Status().ChannelCount() == 4; }, kWaitMs));
    view->RefreshNow();
    // Type 2 frames carry the device thresholds, so the note names the thresholds as the level
    // used.
    EXPECT_EQ(view->Note()->text(), "按设备阈值判断触摸，低于阈值的四分之三时松开");

    // While the first key is held its lamp is lit and the page draws it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Status().ChannelStatus(0).touched; }, kWaitMs));
    const int paints = view->PaintCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->PaintCount() > paints; }, 2000));

    // Behind the waveforms it draws nothing, but keeps counting.
    tab->tabBar()->setCurrentIndex(1);
    // Tab 1 hides the view. The paint count must stay put while the touch count still rises.
    const int hiddenPaints = view->PaintCount();
    const uint32_t countBefore = view->Status().ChannelStatus(0).touchCount;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Status().ChannelStatus(0).touchCount > countBefore; }, kWaitMs));
    EXPECT_EQ(view->PaintCount(), hiddenPaints);
    tab->tabBar()->setCurrentIndex(2);

    // Waits until 11.8 s after stream start. The last release is at 10.5 s, and the 1.3 s after it
    // are 260 frames at 200 per second. That is more than the noise window plus both edge guards.
    QTest::qWait(std::max(0, int((pressesEnd + 0.8) * 1000 - clock.elapsed())));
    view->RefreshNow();
    const char *titles[] = {"TK03  Key1", "TK08  Key2", "TK12  Key3", "TK20  Key4"};
    for (int key = 0; key < 4; ++key) {
        SCOPED_TRACE(key);
        const KeyStatus::Channel c = view->Status().ChannelStatus(key);
        const KeyStatusTile tile = view->Tile(key);
        EXPECT_EQ(tile.title, titles[key]);
        EXPECT_EQ(c.touchCount, uint32_t(kPresses[key]));
        EXPECT_EQ(tile.touches, QStringLiteral("触摸 %1").arg(kPresses[key]));
        EXPECT_FALSE(c.touched);
        EXPECT_EQ(tile.level, "阈值 50");
        // Noise of 3 swings between −3 and +3, so peak-to-peak is at most 6.
        EXPECT_LE(c.noisePeakToPeak, 6);
        EXPECT_EQ(c.noiseSamples, KeyStatus::kNoiseWindow);
        if (kPresses[key] == 0) {
            EXPECT_EQ(tile.snr, "信噪比 -");
            EXPECT_EQ(c.peak, -1);
        } else {
            // The peak may stray from the press height by the simulator's noise of 3, plus one for
            // truncation.
            EXPECT_NEAR(c.peak, kDeltas[key], 4);
            EXPECT_NE(tile.snr, "信噪比 -");
            EXPECT_FALSE(tile.snrLow);
        }
    }

    // A channel taken off the display greys out and stands still.
    auto *check = page.Item<QCheckBox>(CVexloDlg::IDC_CHANNEL_CHECK + 3);
    check->click();
    // Hiding the channel goes through the page, so the test waits for the status to catch up.
    // Channel 0 must stay shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->Status().ChannelStatus(3).shown; }, kWaitMs));
    EXPECT_TRUE(view->Status().ChannelStatus(0).shown);
    check->click();

    // "清零统计"
    view->ClearButton()->click();
    // The tile is read without RefreshNow, so clearing updates the tile texts at once.
    EXPECT_EQ(view->Tile(0).touches, "触摸 0");
    EXPECT_EQ(view->Tile(0).snr, "信噪比 -");

    QSignalSpy stopped(&page, &CVexloDlg::runFinished);
    page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
    ASSERT_TRUE(stopped.wait(kWaitMs));
    // The page is stopped before the simulator, so the run ends on the page's own stop and not on
    // a lost device.
    sim.Stop();

    // The replay starts afresh and judges by the compare value alone.
    QSignalSpy replayed(&page, &CVexloDlg::replayFinished);
    // The file dialog handler answers with run.csv, so this replays the run just saved.
    page.OnOpenDataFile();
    ASSERT_TRUE(replayed.wait(kWaitMs));
    // Neither the run nor the replay may raise a message box.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    view->RefreshNow();
    // The saved file carries no device thresholds, so the replay falls back to compare value 30.
    // The delta of 70 and larger presses still clear that level.
    EXPECT_EQ(view->Note()->text(), "数据文件不带设备阈值：按比较值 30 判断触摸");
    for (int key = 0; key < 4; ++key) {
        SCOPED_TRACE(key);
        EXPECT_EQ(view->Status().ChannelStatus(key).touchCount, uint32_t(kPresses[key]));
        EXPECT_EQ(view->Tile(key).level, "比较值 30（阈值未知）");
    }
    // Key 3 was never pressed, so even in the replay it has no SNR.
    EXPECT_EQ(view->Tile(3).snr, "信噪比 -");
}
