#include "OnNextModal.h"
#include "SampleSetMaker.h"
#include "platform/FileDialog.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"
#include "views/ChannelColour.h"
#include "views/AxisRangeProfile.h"
#include "views/ColorRefToQColor.h"
#include "views/CSetMinMaxSplitDlg.h"
#include "views/CWaveDlg.h"
#include "views/WaveChartTools.h"
#include "views/WaveCursor.h"
#include "views/WaveLegend.h"
#include "platform/UserProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

namespace {

class WaveChartToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));
        QCoreApplication::setApplicationName(QStringLiteral("kelvra-views-tools-test"));
        QFile::remove(UserProfilePath()), ForgetUserProfile();
    }
    void TearDown() override
    {
        SetFileDialogHandlerForTesting({});
        QFile::remove(UserProfilePath()), ForgetUserProfile();
    }
};

// A split view of 600 x 450 with sets of 128 samples from the given channels.
void Fill(CWaveDlg &dlg, const std::vector<int> &channels, int sets, bool split = true)
{
    dlg.resize(600, 450);
    dlg.show();
    dlg.OnSplitWaves(split ? 1 : 0);
    for (int i = 0; i < sets; ++i)
        dlg.OnSampleSet(*MakeSampleSet(channels, 128, uint32_t(i) * 128));
    dlg.RepaintNow();
}

void Send(QCustomPlot *chart, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, at, chart->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), modifiers);
    QApplication::sendEvent(chart, &event);
}

void ToggleForChart(CWaveDlg &dlg, int chart, int id)
{
    dlg.SetMenuChart(chart);
    dlg.MenuAction(id)->trigger();
}

TEST_F(WaveChartToolsTest, AutomaticRangeFitsTheVisibleDataAndIsRemembered)
{
    CWaveDlg dlg;
    Fill(dlg, {3}, 4);
    // Nothing set yet: every chart follows its data, so presses are not clipped.
    for (int c = 0; c < kWaveChartCount; ++c)
        EXPECT_TRUE(dlg.Tools()->AutoRange(c)) << c;
    dlg.RepaintNow();
    // Base 1000..1127 and differences -127..0, each with 5 % to spare.
    const QCPRange base = dlg.Chart(kBaseChart)->yAxis->range();
    EXPECT_NEAR(base.lower, 1000 - 0.05 * 127, 1e-9);
    EXPECT_NEAR(base.upper, 1127 + 0.05 * 127, 1e-9);
    const QCPRange diff = dlg.Chart(kDifferenceChart)->yAxis->range();
    EXPECT_NEAR(diff.lower, -127 - 0.05 * 127, 1e-9);
    EXPECT_NEAR(diff.upper, 0 + 0.05 * 127, 1e-9);
    // Turned off for one chart: it shows the stored range; the others go on.
    ToggleForChart(dlg, kCurrentChart, CWaveDlg::ID_AUTO_RANGE);
    EXPECT_FALSE(dlg.MenuAction(CWaveDlg::ID_AUTO_RANGE)->isChecked());
    EXPECT_EQ(dlg.Chart(kCurrentChart)->yAxis->range(), QCPRange(0, 3000));
    // The menu shows each chart's own state.
    dlg.SetMenuChart(kBaseChart);
    EXPECT_TRUE(dlg.MenuAction(CWaveDlg::ID_AUTO_RANGE)->isChecked());

    CWaveDlg again;
    EXPECT_TRUE(again.Tools()->AutoRange(kBaseChart));
    EXPECT_FALSE(again.Tools()->AutoRange(kCurrentChart));
    EXPECT_TRUE(again.Tools()->AutoRange(kDifferenceChart));

    // Turning it off shows the stored range again, and is kept.
    ToggleForChart(dlg, kBaseChart, CWaveDlg::ID_AUTO_RANGE);
    EXPECT_EQ(dlg.Chart(kBaseChart)->yAxis->range(), QCPRange(0, 3000));
    EXPECT_EQ(ProfileValue(QStringLiteral("RawData/AUTO")), "0");
}

// A range kept from before (the axis dialog of an earlier version, or another
// tool's profile) holds: the chart starts with it, not following its data.
TEST_F(WaveChartToolsTest, AKeptRangeHoldsAtTheStart)
{
    SetProfileValue(QStringLiteral("Differ/MIN"), QStringLiteral("-50"));
    SetProfileValue(QStringLiteral("Differ/MAX"), QStringLiteral("200"));
    CWaveDlg dlg;
    EXPECT_FALSE(dlg.Tools()->AutoRange(kDifferenceChart));
    EXPECT_TRUE(dlg.Tools()->AutoRange(kBaseChart));
    Fill(dlg, {3}, 4);
    dlg.RepaintNow();
    EXPECT_EQ(dlg.Chart(kDifferenceChart)->yAxis->range(), QCPRange(-50, 200));
}

TEST_F(WaveChartToolsTest, CtrlWheelAndCtrlDragMoveYAndHoldIt)
{
    CWaveDlg dlg;
    Fill(dlg, {0}, 4);
    ASSERT_TRUE(dlg.Tools()->AutoRange(kBaseChart));
    dlg.RepaintNow();
    QCustomPlot *chart = dlg.Chart(kBaseChart);
    const QCPRange x = chart->xAxis->range(), y = chart->yAxis->range();
    const QPointF centre = chart->axisRect()->rect().center();

    // Ctrl + wheel zooms Y about the cursor; X stays and keeps following.
    QWheelEvent wheel(centre, chart->mapToGlobal(centre), QPoint(), QPoint(0, 120 * 2), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    const QCPRange zoomed = chart->yAxis->range();
    EXPECT_LT(zoomed.size(), y.size());
    const double atCursor = chart->yAxis->pixelToCoord(centre.y());
    EXPECT_GT(atCursor, zoomed.lower);
    EXPECT_LT(atCursor, zoomed.upper);
    EXPECT_EQ(chart->xAxis->range(), x);
    EXPECT_FALSE(dlg.UserXRange(kBaseChart));
    EXPECT_FALSE(dlg.Tools()->AutoRange(kBaseChart));
    // New data do not move the range the user chose.
    dlg.OnSampleSet(*MakeSampleSet({0}, 128, 4 * 128));
    dlg.RepaintNow();
    EXPECT_EQ(chart->yAxis->range(), zoomed);

    // Ctrl + drag pans Y only.
    Send(chart, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::ControlModifier);
    Send(chart, QEvent::MouseMove, centre + QPointF(30, 40), Qt::LeftButton, Qt::ControlModifier);
    Send(chart, QEvent::MouseButtonRelease, centre + QPointF(30, 40), Qt::LeftButton, Qt::ControlModifier);
    const QCPRange panned = chart->yAxis->range();
    EXPECT_NEAR(panned.size(), zoomed.size(), 1e-6);
    EXPECT_GT(panned.lower, zoomed.lower); // dragged down: higher values come into view
    EXPECT_FALSE(dlg.UserXRange(kBaseChart));

    // A plain wheel still zooms X, not Y.
    QWheelEvent plain(centre, chart->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &plain);
    EXPECT_EQ(chart->yAxis->range(), panned);
    EXPECT_TRUE(dlg.UserXRange(kBaseChart));
}

TEST_F(WaveChartToolsTest, TheAxisDialogTurnsTheAutomaticRangeOff)
{
    CWaveDlg dlg;
    Fill(dlg, {0}, 2);
    for (int c = 0; c < kWaveChartCount; ++c)
        ASSERT_TRUE(dlg.Tools()->AutoRange(c)) << c;
    OnNextModal<CSetMinMaxSplitDlg>([](CSetMinMaxSplitDlg *box) { box->accept(); });
    dlg.OnCommand(CWaveDlg::ID_SET_AXES);
    for (int c = 0; c < kWaveChartCount; ++c)
        EXPECT_FALSE(dlg.Tools()->AutoRange(c)) << c;
    dlg.RepaintNow();
    EXPECT_EQ(dlg.Chart(kDifferenceChart)->yAxis->range(), QCPRange(-5, 5));
}

TEST_F(WaveChartToolsTest, TheLegendNamesTheShownSeriesAndIsInTheSavedPicture)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("waves.png");
    SetFileDialogHandlerForTesting([&](const FileDialogRequest &) { return path; });
    CWaveDlg dlg;
    Fill(dlg, {3, 17, 20}, 3);
    for (int c = 0; c < kWaveChartCount; ++c) {
        EXPECT_TRUE(dlg.Tools()->LegendShown(c)) << c;
        const std::vector<WaveLegend::Entry> expected = {
            {"TK03", ColorRefToQColor(ChannelColour(0)), QColor(), 3, true},
            {"TK17", ColorRefToQColor(ChannelColour(1)), QColor(), 17, true},
            {"TK20", ColorRefToQColor(ChannelColour(2)), QColor(), 20, true},
        };
        EXPECT_EQ(dlg.Tools()->Legend(c)->Entries(), expected) << c;
    }
    dlg.MenuAction(CWaveDlg::ID_SAVE_PICTURE)->trigger();
    const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(saved.isNull());
    // Every swatch is in the picture, inside its chart's legend box, which
    // lies beside the plot area.
    const qreal ratio = saved.width() / qreal(dlg.width());
    for (int c = 0; c < kWaveChartCount; ++c) {
        EXPECT_FALSE(dlg.Tools()->Legend(c)->Box().intersects(dlg.Chart(c)->axisRect()->rect())) << c;
        const QRect box = dlg.Tools()->Legend(c)->Box().translated(dlg.Chart(c)->pos());
        for (const WaveLegend::Entry &e : dlg.Tools()->Legend(c)->Entries()) {
            int pixels = 0;
            for (int y = int(box.top() * ratio); y < int(box.bottom() * ratio); ++y)
                for (int x = int(box.left() * ratio); x < int(box.right() * ratio); ++x)
                    pixels += saved.pixelColor(x, y).rgb() == e.colour.rgb();
            EXPECT_GE(pixels, 40) << c << " " << e.name.toStdString();
        }
    }

    // The combined layout: one entry per key with the swatches of its base
    // and current values, as the channel panel shows them.
    dlg.OnSplitWaves(0);
    dlg.OnCommand(CWaveDlg::ID_CLEAR);
    dlg.OnSampleSet(*MakeSampleSet({3}, 128, 3 * 128));
    dlg.RepaintNow();
    const std::vector<WaveLegend::Entry> combined = {
        {"TK03", ColorRefToQColor(ChannelColour(0)), ColorRefToQColor(ChannelColour(32)), 3, true},
    };
    EXPECT_EQ(dlg.Tools()->Legend(kBaseChart)->Entries(), combined);

    // On for every number of keys a run can have; the menu turns it off for
    // that chart, and the plot area takes the room back.
    std::vector<int> all;
    for (int ch = 0; ch < 32; ++ch)
        all.push_back(ch);
    dlg.OnSampleSet(*MakeSampleSet(all, 128, 4 * 128));
    dlg.RepaintNow();
    QCustomPlot *chart = dlg.Chart(kBaseChart);
    EXPECT_EQ(dlg.Tools()->Legend(kBaseChart)->Entries().size(), 32u);
    EXPECT_TRUE(dlg.Tools()->Legend(kBaseChart)->visible());
    const int narrow = chart->axisRect()->width();
    dlg.SetMenuChart(kBaseChart);
    EXPECT_TRUE(dlg.MenuAction(CWaveDlg::ID_LEGEND)->isChecked());
    dlg.MenuAction(CWaveDlg::ID_LEGEND)->trigger();
    dlg.RepaintNow();
    EXPECT_FALSE(dlg.Tools()->Legend(kBaseChart)->visible());
    EXPECT_FALSE(dlg.MenuAction(CWaveDlg::ID_LEGEND)->isChecked());
    EXPECT_EQ(chart->axisRect()->width(), narrow + dlg.Tools()->Legend(kBaseChart)->Width())
        << narrow << " " << dlg.Tools()->Legend(kBaseChart)->Width();
}

// The legend's box holds each entry's name whole and is no wider than its
// widest entry needs, whichever place that entry has in the list. Read from
// the drawn chart: the names' black ink against the box (grey frame, light
// swatches, an empty chart behind).
TEST_F(WaveChartToolsTest, TheLegendBoxFitsItsWidestEntry)
{
    CWaveDlg dlg;
    Fill(dlg, {}, 0, false);
    QCustomPlot *chart = dlg.Chart(kBaseChart);
    WaveLegend *legend = dlg.Tools()->Legend(kBaseChart);
    const QFontMetrics metrics(chart->font());
    const QColor swatch(Qt::yellow);
    const QString wide = QStringLiteral("TK31 wide legend entry");
    const std::vector<std::vector<QString>> cases = {
        {QStringLiteral("TK3"), wide},
        {wide, QStringLiteral("TK3")},
        {QStringLiteral("TK3"), wide, QStringLiteral("TK4")},
        {QStringLiteral("TK03"), QStringLiteral("TK17")},
    };
    for (const std::vector<QString> &names : cases) {
        SCOPED_TRACE(names.size() == 2 && names[0] == wide ? "wide first" : names[0].toStdString() + " first");
        std::vector<WaveLegend::Entry> entries;
        int widest = 0;
        for (const QString &name : names) {
            entries.push_back({name, swatch});
            widest = std::max(widest, metrics.horizontalAdvance(name));
        }
        legend->SetEntries(entries);
        legend->Show(true);
        chart->replot(QCustomPlot::rpImmediateRefresh);
        const QImage image = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.devicePixelRatio(), 1.0);
        const QRect box = legend->Box();
        const QRect area = chart->axisRect()->rect();
        ASSERT_FALSE(area.intersects(box));
        ASSERT_LT(box.right(), chart->width());
        // From inside the box's frame to the chart's edge.
        int left = chart->width(), right = box.left();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left() + 1; x < chart->width(); ++x)
                if (qGray(image.pixel(x, y)) < 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, left) << "no name drawn";
        EXPECT_GE(right - left + 1, widest - 3) << "the widest name is cut";
        EXPECT_LE(right, box.right() - 3) << "the widest name reaches the box's frame";
        EXPECT_LE(box.right() - right, 16) << "the box is wider than its widest entry needs";
    }
}

// "保存图片..." as PDF holds exactly the charts the page shows, read back from
// the PDF's text: each chart gets a range whose tick labels are its own
// (11xxx base, 22xxx current, 33xxx difference). Hidden charts keep their old
// places under the shown ones, so drawing one would put its labels in.
TEST_F(WaveChartToolsTest, ThePdfHoldsExactlyTheChartsShown)
{
    SaveAxisRange(kBaseChart, {11000, 11100});
    SaveAxisRange(kCurrentChart, {22000, 22100});
    SaveAxisRange(kDifferenceChart, {33000, 33100});
    QTemporaryDir folder;
    const QString path = folder.filePath("waves.pdf");
    SetFileDialogHandlerForTesting([&](const FileDialogRequest &) { return path; });
    struct Case
    {
        const char *name;
        bool split, base, current;
        std::array<bool, 3> shown;
    };
    const Case cases[] = {
        {"split, all three", true, true, true, {true, true, true}},
        {"split, base hidden", true, false, true, {false, true, true}},
        {"split, current hidden", true, true, false, {true, false, true}},
        {"combined", false, true, true, {true, false, false}},
    };
    CWaveDlg dlg;
    Fill(dlg, {3}, 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dlg.OnSplitWaves(c.split ? 1 : 0);
        dlg.OnShowBase(c.base ? 1 : 0);
        dlg.OnShowCurrent(c.current ? 1 : 0);
        for (int chart = 0; chart < kWaveChartCount; ++chart)
            ASSERT_EQ(dlg.Chart(chart)->isVisible(), c.shown[size_t(chart)]) << chart;
        QFile::remove(path);
        dlg.MenuAction(CWaveDlg::ID_SAVE_PICTURE)->trigger();
        ASSERT_TRUE(QFileInfo::exists(path));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed: " << text.errorString().toStdString();
        ASSERT_EQ(text.exitCode(), 0);
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        for (int chart = 0; chart < kWaveChartCount; ++chart) {
            const QRegularExpression label(QStringLiteral("\\b%1\\d{3}\\b").arg((chart + 1) * 11));
            EXPECT_EQ(words.contains(label), c.shown[size_t(chart)]) << "chart " << chart << " in:\n"
                                                                    << words.toStdString();
        }
    }
}

TEST_F(WaveChartToolsTest, TheReadoutNamesTheNearestSeriesAndMarksItsSampleOnEveryChart)
{
    CWaveDlg dlg;
    Fill(dlg, {3, 17}, 1);
    QCustomPlot *chart = dlg.Chart(kBaseChart);
    // Channel 17 (slot 1) has base 1010 + j: the point of sample 64 is 1074.
    const QPointF at(chart->xAxis->coordToPixel(64), chart->yAxis->coordToPixel(1074));
    Send(chart, QEvent::MouseMove, at, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(dlg.Tools()->Cursor(kBaseChart)->Text(), QStringLiteral("TK17 基值  样本 64  值 1074"));
    for (int c = 0; c < kWaveChartCount; ++c) {
        EXPECT_EQ(dlg.Tools()->Cursor(c)->Line(), std::optional<double>(64)) << c;
        if (c != kBaseChart)
            EXPECT_TRUE(dlg.Tools()->Cursor(c)->Text().isEmpty()) << c;
    }
    // The difference chart reads its own kind.
    QCustomPlot *diff = dlg.Chart(kDifferenceChart);
    const QPointF onDiff(diff->xAxis->coordToPixel(3), diff->yAxis->coordToPixel(0 - 3));
    Send(diff, QEvent::MouseMove, onDiff, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(dlg.Tools()->Cursor(kDifferenceChart)->Text(), QStringLiteral("TK03 差值  样本 3  值 -3"));

    // Leaving the chart takes it away.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(diff, &leave);
    for (int c = 0; c < kWaveChartCount; ++c) {
        EXPECT_TRUE(dlg.Tools()->Cursor(c)->Text().isEmpty()) << c;
        EXPECT_FALSE(dlg.Tools()->Cursor(c)->Line()) << c;
    }

    // The combined layout draws no line.
    dlg.OnSplitWaves(0);
    dlg.OnSampleSet(*MakeSampleSet({3, 17}, 128, 128));
    dlg.RepaintNow();
    const QPointF current(chart->xAxis->coordToPixel(130), chart->yAxis->coordToPixel(2002));
    Send(chart, QEvent::MouseMove, current, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(dlg.Tools()->Cursor(kBaseChart)->Text(), QStringLiteral("TK03 当前值  样本 130  值 2002"));
    EXPECT_FALSE(dlg.Tools()->Cursor(kBaseChart)->Line());
}

TEST_F(WaveChartToolsTest, ExportWritesTheShownSeriesOverTheVisibleRange)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("visible.csv");
    FileDialogRequest asked;
    SetFileDialogHandlerForTesting([&](const FileDialogRequest &request) {
        asked = request;
        return path;
    });
    CWaveDlg dlg;
    Fill(dlg, {3, 17}, 4);
    dlg.OnShowCurrent(0); // the current chart is hidden: its series are not shown
    dlg.Chart(kBaseChart)->xAxis->setRange(200, 300.5);
    dlg.MenuAction(CWaveDlg::ID_EXPORT_VISIBLE)->trigger();
    EXPECT_EQ(asked.defaultSuffix, "csv");
    const QList<QByteArray> lines = ReadFile(path).split('\n');
    ASSERT_EQ(lines.size(), 1 + 101 + 1);
    EXPECT_EQ(lines[0], "sample,TK03_base,TK03_diff,TK17_base,TK17_diff");
    EXPECT_EQ(lines[1], "200,1072,-72,1082,-71");   // set 1, j = 72
    EXPECT_EQ(lines[101], "300,1044,-44,1054,-43"); // set 2, j = 44
    EXPECT_TRUE(lines[102].isEmpty());
}

TEST_F(WaveChartToolsTest, ExportAndPdfThatCannotBeWrittenSayWhy)
{
    QTemporaryDir folder;
    CWaveDlg dlg;
    Fill(dlg, {0}, 2);
    struct Case
    {
        int command;
        QString path;
        const char *reason;
    };
    std::vector<Case> cases = {{CWaveDlg::ID_EXPORT_VISIBLE, "/dev/null", "is a device"}};
    FullFileSystem disk;
    if (disk.mounted()) {
        disk.Fill();
        cases.push_back({CWaveDlg::ID_EXPORT_VISIBLE, disk.filePath("v.csv"), "No space left on device"});
        cases.push_back({CWaveDlg::ID_SAVE_PICTURE, disk.filePath("v.pdf"), "No space left on device"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        SetFileDialogHandlerForTesting([&](const FileDialogRequest &) { return c.path; });
        QString said;
        OnNextModal<QMessageBox>([&said](QMessageBox *box) {
            said = box->text();
            box->accept();
        });
        dlg.MenuAction(c.command)->trigger();
        EXPECT_TRUE(said.contains(c.path) && said.contains(QString::fromUtf8(c.reason))) << said.toStdString();
        if (c.path != "/dev/null")
            EXPECT_FALSE(QFileInfo::exists(c.path)) << "no half-written file is left";
    }

    // A PDF that can be written is a vector PDF of the page.
    const QString pdf = folder.filePath("waves.pdf");
    SetFileDialogHandlerForTesting([&](const FileDialogRequest &) { return pdf; });
    dlg.MenuAction(CWaveDlg::ID_SAVE_PICTURE)->trigger();
    const QByteArray bytes = ReadFile(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF-")) << bytes.left(16).constData();
    EXPECT_FALSE(bytes.contains("/Subtype /Image")) << "the charts are drawn, not pasted as a picture";
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here: the full-disk cases did not run";
}

} // namespace
