#include "SampleSetMaker.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/UserProfile.h"
#include "support/TestSupport.h"
#include "views/AxisRangeProfile.h"
#include "views/CWaveDlg.h"
#include "views/WaveChartTools.h"
#include "views/WaveCursor.h"
#include "views/WaveCursorPair.h"
#include "views/WaveTimeAxis.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <gtest/gtest.h>

namespace {

class WaveTimeCursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(UserProfilePath());
        ForgetUserProfile();
    }
    void TearDown() override
    {
        SetFileDialogHandlerForTesting({});
        SetMessageHandlerForTesting({});
        SetQuestionHandlerForTesting({});
        QFile::remove(UserProfilePath());
        ForgetUserProfile();
    }
};

// A split view of 600 x 450 with `sets` sets of 128 samples (numbered from 0) of the channels.
void Fill(CWaveDlg &dlg, const std::vector<int> &channels, int sets, uint32_t mask = 0xFFFFFFFFu)
{
    dlg.resize(600, 450);
    dlg.show();
    dlg.OnSplitWaves(1);
    for (int i = 0; i < sets; ++i)
        dlg.OnSampleSet(*MakeSampleSet(channels, 128, uint32_t(i) * 128, mask));
    dlg.RepaintNow();
}

void Click(QCustomPlot *chart, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), button, button, modifiers);
    QApplication::sendEvent(chart, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), button, Qt::NoButton, modifiers);
    QApplication::sendEvent(chart, &release);
}

QPointF PixelOf(QCustomPlot *chart, double sample, double value)
{
    return {chart->xAxis->coordToPixel(sample), chart->yAxis->coordToPixel(value)};
}

// The colour of the picture at sample x, near the bottom of a chart's plot
// area (below the cursors' readout).
QRgb PictureAt(CWaveDlg &dlg, const QImage &picture, int chart, double sample)
{
    QCustomPlot *c = dlg.Chart(chart);
    const QRect area = c->axisRect()->rect();
    const QPoint at = c->geometry().topLeft() + QPoint(qRound(c->xAxis->coordToPixel(sample)), area.bottom() - 4);
    return picture.pixel(at) & 0xFFFFFF;
}

TEST_F(WaveTimeCursorTest, ShiftClicksPlaceTwoCursorsWhoseDifferencesTheReadoutGives)
{
    CWaveDlg dlg;
    Fill(dlg, {3, 17}, 4);
    dlg.SetFrameRate(100);
    WaveCursorPair *cursors = dlg.Cursors();
    QCustomPlot *base = dlg.Chart(kBaseChart);
    // Channel 3 (slot 0) has base 1000 + j, channel 17 ten more: sample 40 is
    // TK03's 1040, sample 300 (j = 44) its 1044.
    Click(base, PixelOf(base, 40, 1040), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(cursors->Text().toStdString(), std::string("A  TK03 基值  样本 40  值 1040"));
    Click(base, PixelOf(base, 300, 1044), Qt::RightButton, Qt::ShiftModifier);
    EXPECT_FALSE(dlg.ContextMenu()->isVisible()) << "Shift+right click places B, it opens no menu";
    EXPECT_EQ(cursors->Text().toStdString(), std::string("A  TK03 基值  样本 40  值 1040\n"
                                              "B  TK03 基值  样本 300  值 1044\n"
                                              "B−A  260 样本  2.60 s  值 4  （100.0 帧/s）"));
    EXPECT_EQ(cursors->TextChart(), kBaseChart);

    // B again, on the difference chart at TK17's point of sample 130 (j = 2: 1 - 2).
    QCustomPlot *diff = dlg.Chart(kDifferenceChart);
    Click(diff, PixelOf(diff, 130, -1), Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(cursors->Text().toStdString(), std::string("A  TK03 基值  样本 40  值 1040\n"
                                              "B  TK17 差值  样本 130  值 -1\n"
                                              "B−A  90 样本  0.90 s  值 -1041  （100.0 帧/s）"));
    EXPECT_EQ(cursors->TextChart(), kDifferenceChart);

    // Both are lines across every split chart, in the saved picture as on screen.
    const QImage picture = dlg.Picture();
    for (int c = 0; c < kWaveChartCount; ++c) {
        EXPECT_EQ(PictureAt(dlg, picture, c, 40), 0x0050c8u) << c;
        EXPECT_EQ(PictureAt(dlg, picture, c, 130), 0xc03000u) << c;
    }

    // Escape takes them away, from the chart or from the page.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(diff, &escape);
    EXPECT_FALSE(cursors->Cursors().Any());
    EXPECT_TRUE(cursors->Text().isEmpty());
    const QImage cleared = dlg.Picture();
    EXPECT_NE(PictureAt(dlg, cleared, kCurrentChart, 40), 0x0050c8u);

    // The menu places them where it was opened; "清除光标" removes them.
    Click(base, PixelOf(base, 200, 1082), Qt::RightButton, Qt::NoModifier); // TK17, j = 72
    EXPECT_TRUE(dlg.ContextMenu()->isVisible());
    EXPECT_FALSE(dlg.MenuAction(CWaveDlg::ID_CURSORS_CLEAR)->isEnabled());
    dlg.MenuAction(CWaveDlg::ID_CURSOR_A)->trigger();
    dlg.ContextMenu()->hide();
    EXPECT_EQ(cursors->Text().toStdString(), std::string("A  TK17 基值  样本 200  值 1082"));
    QApplication::sendEvent(&dlg, &escape);
    EXPECT_FALSE(cursors->Cursors().Any());
    Click(base, PixelOf(base, 10, 1010), Qt::LeftButton, Qt::ShiftModifier);
    dlg.MenuAction(CWaveDlg::ID_CURSORS_CLEAR)->trigger();
    EXPECT_FALSE(cursors->Cursors().Any());

    // A Shift+drag pans the chart and places nothing.
    {
        const QPointF from = PixelOf(base, 100, 1100), to = from + QPointF(30, 0);
        QMouseEvent press(QEvent::MouseButtonPress, from, base->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::ShiftModifier);
        QApplication::sendEvent(base, &press);
        QMouseEvent move(QEvent::MouseMove, to, base->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::ShiftModifier);
        QApplication::sendEvent(base, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, base->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::ShiftModifier);
        QApplication::sendEvent(base, &release);
        EXPECT_FALSE(cursors->Cursors().Any());
    }

    // Far from every series a click places nothing; clearing the charts removes them.
    Click(base, PixelOf(base, 10, 1010), Qt::LeftButton, Qt::ShiftModifier);
    const QRect area = base->axisRect()->rect();
    EXPECT_FALSE(cursors->Place(1, kBaseChart, QPointF(area.right() + 30, area.center().y())));
    EXPECT_TRUE(cursors->Cursors().a.found);
    dlg.OnCommand(CWaveDlg::ID_CLEAR);
    EXPECT_FALSE(cursors->Cursors().Any());
}

TEST_F(WaveTimeCursorTest, TheAxisInSecondsTicksOnRoundSecondsAndIsRemembered)
{
    CWaveDlg dlg;
    Fill(dlg, {3}, 4); // samples 0 .. 511
    QCustomPlot *chart = dlg.Chart(kDifferenceChart);
    EXPECT_FALSE(dlg.TimeAxis()->SecondsChosen());
    EXPECT_TRUE(dlg.MenuAction(CWaveDlg::ID_TIME_SAMPLES)->isChecked());

    // Chosen before the rate is known: sample numbers still, no seconds claimed.
    dlg.OnCommand(CWaveDlg::ID_TIME_SECONDS);
    EXPECT_TRUE(dlg.MenuAction(CWaveDlg::ID_TIME_SECONDS)->isChecked());
    EXPECT_TRUE(dlg.TimeAxis()->SecondsChosen());
    dlg.RepaintNow();
    chart->replot();
    EXPECT_TRUE(chart->xAxis->label().isEmpty());
    EXPECT_TRUE(chart->xAxis->tickVectorLabels().contains(QStringLiteral("200")));

    dlg.SetFrameRate(80); // 512 samples are 6.4 s
    dlg.RepaintNow();
    chart->replot();
    EXPECT_EQ(chart->xAxis->label(), QStringLiteral("时间 / s（80.0 帧/s）"));
    const QVector<double> ticks = chart->xAxis->tickVector();
    const QVector<QString> labels = chart->xAxis->tickVectorLabels();
    const QCPRange shown = chart->xAxis->range();
    // About 6.4 s over five ticks: every 2 s, each tick at its second's sample.
    QStringList got;
    for (int i = 0; i < ticks.size(); ++i)
        if (ticks[i] >= shown.lower && ticks[i] <= shown.upper) {
            got << labels[i];
            EXPECT_DOUBLE_EQ(ticks[i], labels[i].toDouble() * 80) << labels[i].toStdString();
        }
    QStringList expected;
    for (int s = 0; s * 80 <= shown.upper; s += 2)
        if (s * 80 >= shown.lower)
            expected << QString::number(s);
    EXPECT_EQ(got.join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_GE(got.size(), 3);
    // Zoomed in to half a second: ticks every 0.1 s, labelled with one place.
    dlg.Chart(kBaseChart)->xAxis->setRange(100, 140);
    dlg.RepaintNow();
    chart->replot();
    got.clear();
    for (int i = 0; i < chart->xAxis->tickVector().size(); ++i) {
        const double tick = chart->xAxis->tickVector()[i];
        if (tick >= 100 && tick <= 140)
            got << chart->xAxis->tickVectorLabels()[i];
    }
    EXPECT_EQ(got.join(' ').toStdString(), "1.3 1.4 1.5 1.6 1.7");
    dlg.OnCommand(CWaveDlg::ID_CLEAR);
    Fill(dlg, {3}, 4);

    // A run's rate that moves by less than a thousandth keeps the axis as it is.
    dlg.SetFrameRate(80.07);
    EXPECT_EQ(dlg.TimeAxis()->Rate().Rate(), 80);
    dlg.SetFrameRate(80.09);
    EXPECT_EQ(dlg.TimeAxis()->Rate().Rate(), 80.09);
    dlg.SetFrameRate(80);
    EXPECT_EQ(dlg.TimeAxis()->Rate().Rate(), 80);

    // The readout gives the time and the rate.
    QCustomPlot *base = dlg.Chart(kBaseChart);
    QMouseEvent move(QEvent::MouseMove, PixelOf(base, 100, 1100), base->mapToGlobal(PixelOf(base, 100, 1100)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(base, &move);
    EXPECT_EQ(dlg.Tools()->Cursor(kBaseChart)->Text().toStdString(),
              std::string("TK03 基值  样本 100（1.25 s）  值 1100  （80.0 帧/s）"));

    // Kept for the next start; sample numbers again when chosen.
    CWaveDlg again;
    EXPECT_TRUE(again.TimeAxis()->SecondsChosen());
    EXPECT_TRUE(again.MenuAction(CWaveDlg::ID_TIME_SECONDS)->isChecked());
    dlg.MenuAction(CWaveDlg::ID_TIME_SAMPLES)->trigger();
    dlg.RepaintNow();
    chart->replot();
    EXPECT_TRUE(chart->xAxis->label().isEmpty());
    EXPECT_TRUE(chart->xAxis->tickVectorLabels().contains(QStringLiteral("200")));
    EXPECT_FALSE(LoadTimeInSeconds());
}

TEST_F(WaveTimeCursorTest, TheExportWritesTheShownKeysWithTimeAndRefusesAnotherKindOfName)
{
    QTemporaryDir folder;
    QString chosen;
    SetFileDialogHandlerForTesting([&](const FileDialogRequest &) { return chosen; });
    QStringList said;
    SetMessageHandlerForTesting([&](const QString &text) { said << text; });
    CWaveDlg dlg;
    // Channel 5 is unticked in the channel panel: not shown, not exported.
    Fill(dlg, {3, 5, 17}, 4, ~(1u << 5));
    dlg.OnShowCurrent(0);
    dlg.SetFrameRate(100);
    dlg.MenuAction(CWaveDlg::ID_TIME_SECONDS)->trigger();
    dlg.Chart(kBaseChart)->xAxis->setRange(200, 203.5);

    // A name without ".csv" gets it.
    chosen = folder.filePath(QStringLiteral("可见"));
    dlg.MenuAction(CWaveDlg::ID_EXPORT_VISIBLE)->trigger();
    EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(chosen));
    // Set 1, j = 72 .. 75: TK03 (slot 0) base 1000 + j, difference -j; TK17 (slot 2) 1020 + j, 2 - j.
    EXPECT_EQ(ReadFile(chosen + QStringLiteral(".csv")), "sample,time_s,TK03_base,TK03_diff,TK17_base,TK17_diff\n"
                                                          "200,2.00,1072,-72,1092,-70\n"
                                                          "201,2.01,1073,-73,1093,-71\n"
                                                          "202,2.02,1074,-74,1094,-72\n"
                                                          "203,2.03,1075,-75,1095,-73\n");

    // "可见" again: the dialog asked about "可见", so the page asks about "可见.csv".
    const QByteArray first = ReadFile(chosen + QStringLiteral(".csv"));
    QStringList asked;
    bool answer = false;
    SetQuestionHandlerForTesting([&](const QString &text) {
        asked << text;
        return answer;
    });
    dlg.Chart(kBaseChart)->xAxis->setRange(300, 301.5);
    dlg.MenuAction(CWaveDlg::ID_EXPORT_VISIBLE)->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("%1 已存在。要替换它吗？").arg(chosen + QStringLiteral(".csv")));
    EXPECT_EQ(ReadFile(chosen + QStringLiteral(".csv")), first) << "\"否\" leaves it as it was";
    answer = true;
    dlg.MenuAction(CWaveDlg::ID_EXPORT_VISIBLE)->trigger();
    EXPECT_EQ(ReadFile(chosen + QStringLiteral(".csv")), "sample,time_s,TK03_base,TK03_diff,TK17_base,TK17_diff\n"
                                                          "300,3.00,1044,-44,1064,-42\n"
                                                          "301,3.01,1045,-45,1065,-43\n");
    SetQuestionHandlerForTesting({});

    // Another kind of file's name: said, and nothing written.
    for (const char *name : {"波形.png", "notes.TXT", "tk_cfg.h"}) {
        said.clear();
        chosen = folder.filePath(QString::fromUtf8(name));
        dlg.MenuAction(CWaveDlg::ID_EXPORT_VISIBLE)->trigger();
        ASSERT_EQ(said.size(), 1) << name;
        EXPECT_TRUE(said[0].contains(QString::fromUtf8(name)) && said[0].contains(QStringLiteral(".csv")))
            << said[0].toStdString();
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("可见.csv")});

    // With sample numbers on the axis there is no time column.
    said.clear();
    dlg.MenuAction(CWaveDlg::ID_TIME_SAMPLES)->trigger();
    dlg.Chart(kBaseChart)->xAxis->setRange(510, 600);
    chosen = folder.filePath(QStringLiteral("samples.csv"));
    dlg.MenuAction(CWaveDlg::ID_EXPORT_VISIBLE)->trigger();
    EXPECT_EQ(ReadFile(chosen), "sample,TK03_base,TK03_diff,TK17_base,TK17_diff\n"
                                "510,1126,-126,1146,-124\n"
                                "511,1127,-127,1147,-125\n");
}

} // namespace
