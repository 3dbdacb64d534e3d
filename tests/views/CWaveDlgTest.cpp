#include "OnNextModal.h"
#include "platform/FileDialog.h"
#include "SampleSetMaker.h"
#include "support/FullDisk.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"
#include "views/CSetMinMaxDlg.h"
#include "views/CSetMinMaxSplitDlg.h"
#include "views/CWaveDlg.h"
#include "views/FollowXRange.h"
#include "views/WaveChartTools.h"
#include "views/WaveLegend.h"
#include "platform/UserProfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QMenu>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

namespace {

class CWaveDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));
        QCoreApplication::setApplicationName(QStringLiteral("kelvra-views-wave-test"));
        QFile::remove(UserProfilePath()), ForgetUserProfile();
    }
    void TearDown() override { QFile::remove(UserProfilePath()), ForgetUserProfile(); }
};

QRect Geometry(const CWaveDlg &dlg, int chart)
{
    return dlg.Chart(chart)->isHidden() ? QRect() : dlg.Chart(chart)->geometry();
}

// A followed X range of the compressed display: from the first point, with the
// newest in the last tenth of the chart.
void ExpectFollows(const QCPRange &shown, double first, double last)
{
    EXPECT_EQ(shown.lower, first);
    EXPECT_GE(shown.upper, last);
    EXPECT_GE((last - first) / shown.size(), 0.9) << shown.upper;
}

// Rows [top, bottom] of a column of a chart's series picture in the colour, or {-1, -1}.
std::pair<int, int> ColumnRun(const QImage &picture, int column, QRgb colour)
{
    int top = -1, bottom = -1;
    for (int r = 0; r < picture.height(); ++r)
        if (picture.pixel(column, r) == colour) {
            if (top < 0)
                top = r;
            bottom = r;
        }
    return {top, bottom};
}

QRgb SeriesColour(const CWaveDlg &dlg, int chart, int line)
{
    return dlg.Layer(chart)->Lines().at(size_t(line)).colour;
}

} // namespace

TEST_F(CWaveDlgTest, ChartsCarryTheirIdAndTheProfileRanges)
{
    SetProfileValue(QStringLiteral("RawData/MIN"), QStringLiteral("100"));
    SetProfileValue(QStringLiteral("Differ/MAX"), QStringLiteral("x9"));
    CWaveDlg dlg;
    EXPECT_EQ(dlg.dialogId(), 130);
    EXPECT_EQ(CDialogEx::ControlId(dlg.Chart(0)), 2100);
    EXPECT_EQ(CDialogEx::ControlId(dlg.Chart(2)), 2100);
    EXPECT_EQ(dlg.ChartAxisRange(0), (AxisRange{100, 3000}));
    EXPECT_EQ(dlg.ChartAxisRange(1), (AxisRange{0, 3000}));
    EXPECT_EQ(dlg.ChartAxisRange(2), (AxisRange{-5, 0}));
    EXPECT_EQ(dlg.Chart(0)->yAxis->range(), QCPRange(100, 3000));
    EXPECT_EQ(dlg.VisibilityMask(), 7u);
    EXPECT_FALSE(dlg.IsSplit());
}

TEST_F(CWaveDlgTest, LayoutFollowsTheSwitches)
{
    CWaveDlg dlg;
    dlg.resize(400, 301);
    dlg.show();
    const QRect all(0, 0, 400, 301);
    // Combined: the base chart alone, whatever the show switches say.
    dlg.OnShowBase(0);
    dlg.OnShowCurrent(0);
    EXPECT_EQ(Geometry(dlg, 0), all);
    EXPECT_EQ(Geometry(dlg, 1), QRect());
    EXPECT_EQ(Geometry(dlg, 2), QRect());

    // Split with both switches off: the difference chart alone (mask 4).
    dlg.OnSplitWaves(1);
    EXPECT_EQ(Geometry(dlg, 0), QRect());
    EXPECT_EQ(Geometry(dlg, 2), all);
    dlg.OnShowBase(1); // mask 5
    EXPECT_EQ(Geometry(dlg, 0), QRect(0, 0, 400, 150));
    EXPECT_EQ(Geometry(dlg, 2), QRect(0, 150, 400, 151));
    dlg.OnShowBase(0);
    dlg.OnShowCurrent(1); // mask 6
    EXPECT_EQ(Geometry(dlg, 1), QRect(0, 0, 400, 150));
    EXPECT_EQ(Geometry(dlg, 2), QRect(0, 150, 400, 151));
    dlg.OnShowBase(1); // mask 7
    EXPECT_EQ(Geometry(dlg, 0), QRect(0, 0, 400, 100));
    EXPECT_EQ(Geometry(dlg, 1), QRect(0, 100, 400, 101));
    EXPECT_EQ(Geometry(dlg, 2), QRect(0, 201, 400, 100));
    // A resize lays out again.
    dlg.resize(300, 90);
    EXPECT_EQ(Geometry(dlg, 2), QRect(0, 60, 300, 30));
}

TEST_F(CWaveDlgTest, HandlersStoreAndOneRepaintDrawsLater)
{
    CWaveDlg dlg;
    dlg.resize(600, 300);
    dlg.show();
    for (int i = 0; i < 20; ++i)
        dlg.OnSampleSet(*MakeSampleSet({0, 1, 2}, 128, uint32_t(i) * 128));
    // Nothing drawn yet: the handler only stored the points.
    EXPECT_EQ(dlg.DrawnGraphCount(0), 0);
    EXPECT_TRUE(dlg.RepaintPending());
    EXPECT_EQ(dlg.SeriesCount(0), 6);
    EXPECT_EQ(dlg.PointCount(0), 20 * 128);
    ASSERT_SOON_EQ(dlg.DrawnGraphCount(0), 6, 2000);
    EXPECT_FALSE(dlg.RepaintPending());
    // Each series was handed at most a few points per pixel column.
    EXPECT_LE(dlg.DrawnPointCount(0), 6 * (4 * dlg.Chart(0)->axisRect()->width() + 2));
    ExpectFollows(dlg.Chart(0)->xAxis->range(), 0, 20 * 128 - 1);

    // Split: series move with the next sample set, each starting empty.
    dlg.OnSplitWaves(1);
    dlg.OnSampleSet(*MakeSampleSet({0, 1, 2}, 10, 20 * 128));
    dlg.RepaintNow();
    for (int chart = 0; chart < 3; ++chart) {
        EXPECT_EQ(dlg.SeriesCount(chart), 3);
        EXPECT_EQ(dlg.DrawnGraphCount(chart), 3);
        EXPECT_EQ(dlg.DrawnPointCount(chart), 30);
    }
    EXPECT_EQ(QColor(SeriesColour(dlg, 1, 2)), QColor(0x00, 0x80, 0x00)); // entry 2 0x00008000

    dlg.OnAcquisitionEnd();
    EXPECT_EQ(dlg.SeriesCount(0) + dlg.SeriesCount(1) + dlg.SeriesCount(2), 0);
    dlg.RepaintNow();
    EXPECT_EQ(dlg.DrawnGraphCount(0) + dlg.DrawnGraphCount(1) + dlg.DrawnGraphCount(2), 0);
}

// Collects what a widget was asked to repaint.
class PaintRegions : public QObject
{
public:
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

TEST_F(CWaveDlgTest, NewPointsRepaintTheColumnsTheyChangedAndNoMore)
{
    // Whatever pixel of the series picture new points change lies in the region
    // the chart repaints, and that region is a strip, not the whole chart.
    CWaveDlg dlg;
    dlg.resize(900, 300);
    dlg.show();
    uint32_t next = 0;
    auto add = [&](int frames) {
        auto set = MakeSampleSet({0, 1}, frames, next);
        for (int j = 0; j < frames; ++j)
            set->baseValues[0][j] = uint16_t(1000 + (next + uint32_t(j)) % 37 * 40);
        next += uint32_t(frames);
        dlg.OnSampleSet(*set);
    };
    for (int i = 0; i < 10; ++i)
        add(128);
    dlg.RepaintNow();
    QApplication::processEvents();
    QWidget *chart = dlg.Chart(0);
    PaintRegions regions;
    chart->installEventFilter(&regions);
    int incremental = 0;
    for (int refresh = 0; refresh < 40 && incremental < 3; ++refresh) {
        const QImage before = dlg.Layer(0)->Picture().copy();
        add(17);
        regions.painted = QRegion();
        dlg.RepaintNow();
        QApplication::processEvents();
        if (dlg.Layer(0)->LastUpdateWasFull())
            continue; // the width stepped up: everything was drawn again
        ++incremental;
        const QImage &after = dlg.Layer(0)->Picture();
        ASSERT_EQ(after.size(), before.size());
        const QPoint origin = dlg.Chart(0)->axisRect()->topLeft();
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y)) {
                    ++changed;
                    EXPECT_TRUE(regions.painted.contains(origin + QPoint(x, y))) << x << "," << y;
                }
        EXPECT_GT(changed, 0);
        const QRect bounds = regions.painted.boundingRect();
        EXPECT_LT(bounds.width(), chart->width() / 4) << "refresh " << refresh;
    }
    EXPECT_EQ(incremental, 3);
}

TEST_F(CWaveDlgTest, WhatTheChartPaintsIsWhatItsLayersDraw)
{
    // The chart paints its own way (an opaque bottom buffer copied, the series
    // picture between the buffers or, scrolling, drawn into one buffer with the
    // axes; strips; buffers left uncleared when nothing was drawn on them): on
    // screen its plot area must be exactly what QCustomPlot draws of the same
    // layers in one pass, and its edges the background, also after the
    // readout was shown and hidden again.
    for (const int mode : {CWaveDlg::ID_COMPRESSED, CWaveDlg::ID_SCROLLING}) {
        SCOPED_TRACE(mode);
        CWaveDlg dlg;
        dlg.resize(700, 400);
        dlg.show();
        dlg.OnCommand(mode);
        uint32_t next = 0;
        auto feed = [&](int sets) {
            for (int i = 0; i < sets; ++i) {
                auto set = MakeSampleSet({0, 1, 2}, 128, next);
                for (int j = 0; j < 128; ++j)
                    for (int c = 0; c < 3; ++c)
                        set->baseValues[c][j] = uint16_t(800 + 300 * c + (next + uint32_t(j)) % 29 * 25);
                next += 128;
                dlg.OnSampleSet(*set);
                dlg.RepaintNow();
                QApplication::processEvents();
            }
        };
        feed(12);
        dlg.Tools()->SetLegendShown(0, true);
        dlg.RepaintNow();
        QApplication::processEvents();
        auto *chart = static_cast<QCustomPlot *>(dlg.Chart(0));
        auto expectSameAsOneDrawing = [&](const char *when) {
            SCOPED_TRACE(when);
            const QImage onScreen = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage oneDrawing =
                chart->toPixmap(chart->width(), chart->height()).toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(onScreen.size(), oneDrawing.size());
            // Text goes through a transparent buffer on screen and straight onto
            // the white in one pass, so tick labels and the legend's text come
            // out a little differently: compare the plot area without the
            // legend's box.
            const QRect plotArea = chart->axisRect()->rect();
            const QRect legendBox = dlg.Tools()->Legend(0)->Box().adjusted(-1, -1, 1, 1);
            int differing = 0;
            for (int y = plotArea.top(); y <= plotArea.bottom(); ++y)
                for (int x = plotArea.left(); x <= plotArea.right(); ++x)
                    if (!legendBox.contains(x, y))
                        differing += onScreen.pixel(x, y) != oneDrawing.pixel(x, y);
            EXPECT_EQ(differing, 0);
            // The edges of the opaque bottom buffer: corners and the bottom row.
            const int w = onScreen.width(), h = onScreen.height();
            for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(w / 2, h - 1), QPoint(w - 1, h - 1)})
                EXPECT_EQ(onScreen.pixel(p), QColor(Qt::white).rgb()) << p.x() << "," << p.y();
        };
        expectSameAsOneDrawing("shown");
        const QRect plotArea = chart->axisRect()->rect();
        EXPECT_FALSE(dlg.Tools()->ShowReadout(0, plotArea.center()).isEmpty());
        feed(2);
        dlg.Tools()->HideReadout();
        feed(1);
        expectSameAsOneDrawing("after the readout");
    }
}

TEST_F(CWaveDlgTest, AfterAFastBurstTheCompressedDisplayFillsItsWidthAgain)
{
    // Data growing faster than full redraws can follow (a replay, the start of
    // a run) may leave the chart's right part free for a while; once the data
    // stops, the chart comes back to the whole history across its width
    // without anything else arriving.
    CWaveDlg dlg;
    dlg.resize(900, 500);
    dlg.show();
    const std::vector<int> channels{0, 1, 2, 3, 4, 5, 6, 7};
    uint32_t next = 0;
    bool wasAhead = false;
    QElapsedTimer burst;
    burst.start();
    // Until the chart is well ahead of its data.
    while (!wasAhead && burst.elapsed() < 5000) {
        dlg.OnSampleSet(*MakeSampleSet(channels, 128, next));
        next += 128;
        QTest::qWait(2);
        const QCPRange shown = dlg.Chart(0)->xAxis->range();
        const int columns = dlg.Chart(0)->axisRect()->width();
        wasAhead = !dlg.RepaintPending() && shown.upper > FollowXRange(0, next - 1, columns, false).upper * 1.05;
    }
    auto plain = [&] {
        return FollowXRange(0, next - 1, dlg.Chart(0)->axisRect()->width(), false).upper;
    };
    // Tens of thousands of frames a second outrun any redraw's allowance.
    EXPECT_TRUE(wasAhead) << "the burst never left the chart's right part free";
    ASSERT_SOON_EQ(dlg.Chart(0)->xAxis->range().upper, plain(), 5000);
    EXPECT_EQ(dlg.Chart(0)->xAxis->range().lower, 0);
}

TEST_F(CWaveDlgTest, APageBehindTheTableDrawsOnlyOnceShown)
{
    QWidget tab;
    tab.resize(600, 300);
    auto *dlg = new CWaveDlg(&tab);
    dlg->setGeometry(tab.rect());
    dlg->hide();
    tab.show();
    dlg->OnSampleSet(*MakeSampleSet({0, 1}, 128, 0));
    // Hidden, the page does not even wake up for it: showing it asks.
    EXPECT_FALSE(dlg->RepaintPending());
    QTest::qWait(150);
    EXPECT_EQ(dlg->DrawnGraphCount(0), 0);
    EXPECT_EQ(dlg->PointCount(0), 128);

    dlg->show();
    ASSERT_SOON_EQ(dlg->DrawnGraphCount(0), 4, 2000);
    EXPECT_EQ(dlg->DrawnPointCount(0), 4 * 128);
}

TEST_F(CWaveDlgTest, BadInputDrawsInXOrder)
{
    CWaveDlg dlg;
    // On the fixed 0..3000 range, so that 65535 lies far above the chart.
    dlg.Tools()->SetAutoRange(kBaseChart, false);
    dlg.resize(600, 300);
    dlg.show();
    // Sample numbers going backwards, extreme values, and an empty set.
    auto later = MakeSampleSet({7}, 3, 1000);
    auto earlier = MakeSampleSet({7}, 3, 10);
    earlier->baseValues[0][0] = 65535;
    earlier->baseValues[0][1] = 0;
    dlg.OnSampleSet(*later);
    dlg.OnSampleSet(*earlier);
    dlg.OnSampleSet(*MakeSampleSet({7}, 0, 0));
    dlg.RepaintNow();
    ASSERT_EQ(dlg.DrawnGraphCount(0), 2);
    EXPECT_EQ(dlg.DrawnPointCount(0), 12);
    ExpectFollows(dlg.Chart(0)->xAxis->range(), 10, 1002);
    // Drawn in X order: the fall from far above the axis to 0 is one full-height
    // column at the left, and the line goes on to the later points at the right.
    const QImage &picture = dlg.Layer(0)->Picture();
    const QRgb base = SeriesColour(dlg, 0, 0);
    EXPECT_EQ(ColumnRun(picture, 0, base), std::make_pair(0, picture.height() - 1));
    const double perColumn = dlg.Chart(0)->xAxis->range().size() / picture.width();
    const int right = int((1001 - 10) / perColumn);
    EXPECT_GE(ColumnRun(picture, right, base).first, 0);
}

TEST_F(CWaveDlgTest, ContextMenuAndDisplayModes)
{
    CWaveDlg dlg;
    const QList<QAction *> actions = dlg.ContextMenu()->actions();
    // The items of menu 136, then our own: the chart's automatic range and
    // legend and threshold lines, one key alone, the time axis, the two
    // cursors, saving the picture and exporting the data shown.
    ASSERT_EQ(actions.size(), 20);
    const char *texts[] = {"压缩显示",     "滚动显示",        nullptr,           "设置坐标轴",      nullptr,
                           "清屏",         nullptr,           "自动量程",        "显示图例",        "显示阈值",
                           "只看此通道",   nullptr,           "横轴：样本号",    "横轴：秒",        "光标 A 放在此处",
                           "光标 B 放在此处", "清除光标",     nullptr,           "保存图片...",     "导出可见数据..."};
    const int ids[] = {32771, 32772, 0,     32773, 0,     32774, 0,     32776, 32777, 32795,
                       32796, 0,     32790, 32791, 32792, 32793, 32794, 0,     32775, 32778};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(actions[i]->isSeparator(), texts[i] == nullptr) << i;
        if (texts[i]) {
            EXPECT_EQ(actions[i]->text(), QString::fromUtf8(texts[i]));
            EXPECT_EQ(actions[i]->property("commandId").toInt(), ids[i]);
        }
    }
    EXPECT_TRUE(dlg.MenuAction(32771)->isChecked());

    for (int i = 0; i < 10; ++i)
        dlg.OnSampleSet(*MakeSampleSet({0}, 128, uint32_t(i) * 128));
    dlg.MenuAction(32772)->trigger();
    EXPECT_EQ(dlg.DisplayMode(), 1);
    EXPECT_TRUE(dlg.MenuAction(32772)->isChecked());
    EXPECT_FALSE(dlg.MenuAction(32771)->isChecked());
    EXPECT_EQ(dlg.PointCount(0), 1280);
    dlg.OnSampleSet(*MakeSampleSet({0}, 128, 1280));
    EXPECT_EQ(dlg.PointCount(0), 1000);

    dlg.MenuAction(32774)->trigger(); // "清屏"
    EXPECT_EQ(dlg.PointCount(0), -1);
    EXPECT_EQ(dlg.DisplayMode(), 1);
}

TEST_F(CWaveDlgTest, AxisCommandSwapsAReversedRangeAndStoresIt)
{
    CWaveDlg dlg;
    OnNextModal<CSetMinMaxDlg>([](CSetMinMaxDlg *box) {
        EXPECT_EQ(box->Item<QLineEdit>(1115)->text(), "0");
        EXPECT_EQ(box->Item<QLineEdit>(1116)->text(), "3000");
        box->Item<QLineEdit>(1115)->setText(QStringLiteral("20"));
        box->Item<QLineEdit>(1116)->setText(QStringLiteral("10"));
        box->accept();
    });
    dlg.OnCommand(CWaveDlg::ID_SET_AXES);
    EXPECT_EQ(dlg.ChartAxisRange(0), (AxisRange{10, 20}));
    EXPECT_EQ(dlg.Chart(0)->yAxis->range(), QCPRange(10, 20));
    EXPECT_EQ(ProfileValue(QStringLiteral("RawData/MIN")), "10");
    EXPECT_EQ(ProfileValue(QStringLiteral("RawData/MAX")), "20");

    // Split layout: three pairs; Cancel changes nothing.
    dlg.OnSplitWaves(1);
    OnNextModal<CSetMinMaxSplitDlg>([](CSetMinMaxSplitDlg *box) { box->reject(); });
    dlg.OnCommand(CWaveDlg::ID_SET_AXES);
    EXPECT_EQ(dlg.ChartAxisRange(2), (AxisRange{-5, 5}));
    OnNextModal<CSetMinMaxSplitDlg>([](CSetMinMaxSplitDlg *box) {
        EXPECT_EQ(box->Item<QLineEdit>(1109)->text(), "10");
        box->Item<QLineEdit>(1111)->setText(QStringLiteral("7"));
        box->Item<QLineEdit>(1112)->setText(QStringLiteral("7"));
        box->Item<QLineEdit>(1113)->setText(QStringLiteral("9"));
        box->Item<QLineEdit>(1114)->setText(QStringLiteral("-9"));
        box->accept();
    });
    dlg.OnCommand(CWaveDlg::ID_SET_AXES);
    EXPECT_EQ(dlg.ChartAxisRange(0), (AxisRange{10, 20}));
    EXPECT_EQ(dlg.ChartAxisRange(1), (AxisRange{7, 7}));
    // An equal pair is stored as entered and shown one count either side.
    EXPECT_EQ(dlg.Chart(1)->yAxis->range(), QCPRange(6, 8));
    EXPECT_EQ(dlg.ChartAxisRange(2), (AxisRange{-9, 9}));
    EXPECT_EQ(ProfileValue(QStringLiteral("BaseLine/MAX")), "7");
    EXPECT_EQ(ProfileValue(QStringLiteral("Differ/MIN")), "-9");

    // A new view reads the stored ranges back.
    CWaveDlg again;
    EXPECT_EQ(again.ChartAxisRange(2), (AxisRange{-9, 9}));
    EXPECT_EQ(again.ChartAxisRange(1), (AxisRange{7, 7}));
    EXPECT_EQ(again.Chart(1)->yAxis->range(), QCPRange(6, 8));
}

TEST_F(CWaveDlgTest, RightClickOnAChartOpensTheViewsMenu)
{
    CWaveDlg dlg;
    dlg.resize(400, 300);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Through the window, as a real click comes.
    QTest::mouseClick(dlg.windowHandle(), Qt::RightButton, Qt::NoModifier,
                      dlg.Chart(0)->mapTo(&dlg, QPoint(100, 100)));
    ASSERT_SOON(dlg.ContextMenu()->isVisible(), 2000);
    dlg.ContextMenu()->close();
    // A request on the view itself (the keyboard's menu key) opens it too.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(10, 10), dlg.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&dlg, &key);
    EXPECT_TRUE(dlg.ContextMenu()->isVisible());
    dlg.ContextMenu()->close();
}

TEST_F(CWaveDlgTest, WheelZoomHoldsTheXAxisUntilADoubleClick)
{
    CWaveDlg dlg;
    dlg.resize(600, 300);
    dlg.show();
    for (int i = 0; i < 100; ++i)
        dlg.OnSampleSet(*MakeSampleSet({0}, 128, uint32_t(i) * 128));
    dlg.RepaintNow();
    QCustomPlot *chart = dlg.Chart(0);
    const QCPRange whole = chart->xAxis->range();
    ExpectFollows(whole, 0, 100 * 128 - 1);

    const QPointF centre = chart->axisRect()->rect().center();
    // A plain click moves nothing and leaves the axis automatic.
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      chart->mapTo(&dlg, centre.toPoint()));
    EXPECT_FALSE(dlg.UserXRange(0));
    QWheelEvent wheel(centre, chart->mapToGlobal(centre), QPoint(), QPoint(0, 120 * 5), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    EXPECT_TRUE(dlg.UserXRange(0));
    const QCPRange zoomed = chart->xAxis->range();
    EXPECT_LT(zoomed.size(), whole.size());
    // New points do not pull the axis back; the zoomed span is drawn from the store.
    dlg.OnSampleSet(*MakeSampleSet({0}, 128, 100 * 128));
    dlg.RepaintNow();
    EXPECT_EQ(chart->xAxis->range(), zoomed);
    // The line runs from edge to edge.
    const QImage &picture = dlg.Layer(0)->Picture();
    EXPECT_GE(ColumnRun(picture, 0, SeriesColour(dlg, 0, 0)).first, 0);
    EXPECT_GE(ColumnRun(picture, picture.width() - 1, SeriesColour(dlg, 0, 0)).first, 0);

    QMouseEvent click(QEvent::MouseButtonDblClick, centre, chart->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &click);
    EXPECT_FALSE(dlg.UserXRange(0));
    dlg.RepaintNow();
    ExpectFollows(chart->xAxis->range(), 0, 101 * 128 - 1);
}

TEST_F(CWaveDlgTest, TheScrollingDisplayDrawsTheRetainedSamplesWhereTheyAre)
{
    // A wide chart has a column or more per point, a narrow one several points per column.
    for (int width : {900, 200}) {
        SCOPED_TRACE(width);
        CWaveDlg dlg;
        dlg.resize(width, 300);
        dlg.show();
        dlg.OnCommand(CWaveDlg::ID_SCROLLING);
        for (uint32_t i = 0; i < 11; ++i) {
            auto set = MakeSampleSet({0}, 128, i * 128);
            for (int j = 0; j < 128; ++j)
                set->baseValues[0][j] = uint16_t(i * 128 + uint32_t(j)); // value = sample number
            dlg.OnSampleSet(*set);
        }
        ASSERT_EQ(dlg.PointCount(0), 1000);
        dlg.RepaintNow();
        // The retained points 408 .. 1407, within one column at either end.
        const QCPRange shown = dlg.Chart(0)->xAxis->range();
        const QImage &picture = dlg.Layer(0)->Picture();
        const double perColumn = shown.size() / picture.width();
        EXPECT_LE(shown.lower, 408);
        EXPECT_GT(shown.lower, 408 - perColumn);
        EXPECT_GE(shown.upper, 1407);
        EXPECT_LT(shown.upper, 1407 + 2 * perColumn);
        // Each column shows the values of its sample numbers (value = number),
        // give or take the join to its neighbours and a row of rounding.
        const QCPRange ys = dlg.Chart(0)->yAxis->range();
        const int rows = picture.height();
        auto rowOf = [&](double y) { return int(std::floor(rows - 1 - (y - ys.lower) * rows / ys.size() + 0.5)); };
        const QRgb base = SeriesColour(dlg, 0, 0);
        for (int c = 0; c < picture.width(); ++c) {
            const double from = shown.lower + c * perColumn, to = from + perColumn;
            const auto [top, bottom] = ColumnRun(picture, c, base);
            if (to < 408 || from > 1407) {
                EXPECT_EQ(top, -1) << "column " << c;
                continue;
            }
            ASSERT_GE(top, 0) << "column " << c;
            EXPECT_GE(top, rowOf(std::min(to, 1407.0) + perColumn) - 1) << "column " << c;
            EXPECT_LE(bottom, rowOf(std::max(from, 408.0) - perColumn) + 1) << "column " << c;
        }
    }
}

TEST_F(CWaveDlgTest, AMinimisedWindowDrawsNothingUntilRestored)
{
    CWaveDlg dlg;
    dlg.resize(600, 300);
    dlg.show();
    dlg.showMinimized();
    dlg.OnSampleSet(*MakeSampleSet({0, 1}, 128, 0));
    QTest::qWait(3 * CWaveDlg::kRepaintIntervalMs);
    EXPECT_EQ(dlg.DrawnGraphCount(0), 0);
    dlg.showNormal();
    ASSERT_SOON_EQ(dlg.DrawnGraphCount(0), 4, 5000);
}

TEST_F(CWaveDlgTest, SplitChartsShareOneXRangeAndANoteShowsTheWayBack)
{
    CWaveDlg dlg;
    dlg.resize(600, 450);
    dlg.show();
    dlg.OnSplitWaves(1);
    for (int i = 0; i < 100; ++i)
        dlg.OnSampleSet(*MakeSampleSet({0, 1}, 128, uint32_t(i) * 128));
    dlg.Picture();
    const QCPRange whole = dlg.Chart(0)->xAxis->range();
    ExpectFollows(whole, 0, 100 * 128 - 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(dlg.Chart(c)->xAxis->range(), whole) << c;
        EXPECT_FALSE(dlg.FollowNoteShown(c)) << c;
        // One left margin: "3000" and "-5" take different widths.
        EXPECT_EQ(dlg.Chart(c)->axisRect()->left(), dlg.Chart(0)->axisRect()->left()) << c;
    }

    // The wheel over the middle chart zooms all three, and each says how to return.
    QCustomPlot *middle = dlg.Chart(1);
    const QPointF centre = middle->axisRect()->rect().center();
    QWheelEvent wheel(centre, middle->mapToGlobal(centre), QPoint(), QPoint(0, 120 * 3), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(middle, &wheel);
    const QCPRange zoomed = middle->xAxis->range();
    EXPECT_LT(zoomed.size(), whole.size());
    dlg.OnSampleSet(*MakeSampleSet({0, 1}, 128, 100 * 128));
    dlg.RepaintNow();
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(dlg.UserXRange(c)) << c;
        EXPECT_EQ(dlg.Chart(c)->xAxis->range(), zoomed) << c;
        EXPECT_TRUE(dlg.FollowNoteShown(c)) << c;
    }

    // A double click on another chart lets all three follow again.
    QCustomPlot *lower = dlg.Chart(2);
    QMouseEvent click(QEvent::MouseButtonDblClick, centre, lower->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lower, &click);
    dlg.RepaintNow();
    for (int c = 0; c < 3; ++c) {
        EXPECT_FALSE(dlg.UserXRange(c)) << c;
        EXPECT_FALSE(dlg.FollowNoteShown(c)) << c;
        EXPECT_EQ(dlg.Chart(c)->xAxis->range(), dlg.Chart(0)->xAxis->range()) << c;
        ExpectFollows(dlg.Chart(c)->xAxis->range(), 0, 101 * 128 - 1);
    }
}

TEST_F(CWaveDlgTest, SavePictureWritesTheChartsAsShown)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("waves.png");
    FileDialogRequest asked;
    SetFileDialogHandlerForTesting([&](const FileDialogRequest &request) {
        asked = request;
        return path;
    });
    CWaveDlg dlg;
    dlg.resize(500, 300);
    dlg.show();
    for (int i = 0; i < 10; ++i)
        dlg.OnSampleSet(*MakeSampleSet({0}, 128, uint32_t(i) * 128));
    dlg.MenuAction(CWaveDlg::ID_SAVE_PICTURE)->trigger();
    SetFileDialogHandlerForTesting({});
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.defaultSuffix, "png");
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), dlg.size() * dlg.devicePixelRatio());
    // Not a blank picture: the chart drew its line in the channel's colour.
    const QImage shown = dlg.Picture();
    EXPECT_EQ(saved, shown.convertToFormat(saved.format()));
}

// A picture the disk refuses (full), or a target that is a device or a named
// pipe: the old file stays, nothing replaces the device, and the message names
// the file and the reason. The message box itself is answered as a user would.
TEST_F(CWaveDlgTest, SavePictureThatCannotBeWrittenKeepsTheOldFileAndSaysWhy)
{
    FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const QString full = disk.filePath("waves.png");
    {
        QFile old(full);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier");
    }
    disk.Fill();
    QTemporaryDir folder;
    const QString pipe = folder.filePath("pipe.png");
    ASSERT_TRUE(MakeHostile(HostileKind::NamedPipe, pipe));

    CWaveDlg dlg;
    dlg.resize(500, 300);
    dlg.show();
    dlg.OnSampleSet(*MakeSampleSet({0}, 128, 0));
    struct Case
    {
        QString path;
        const char *reason;
    };
    for (const Case &c : {Case{full, "No space left on device"}, Case{"/dev/null", "is a device"},
                          Case{pipe, "is a named pipe"}}) {
        SCOPED_TRACE(c.path.toStdString());
        SetFileDialogHandlerForTesting([&](const FileDialogRequest &) { return c.path; });
        QString said;
        OnNextModal<QMessageBox>([&said](QMessageBox *box) {
            said = box->text();
            box->accept();
        });
        dlg.MenuAction(CWaveDlg::ID_SAVE_PICTURE)->trigger();
        SetFileDialogHandlerForTesting({});
        EXPECT_TRUE(said.contains(c.path) && said.contains(c.reason)) << said.toStdString();
    }
    EXPECT_EQ(ReadFile(full), "earlier");
    EXPECT_FALSE(QFileInfo("/dev/null").isFile());
}
