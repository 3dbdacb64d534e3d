// The charts' time axis and cursors on a live run from the device simulator
// at a known frame rate.

#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"
#include "platform/CTabCtrl.h"
#include "platform/MessageBox.h"
#include "support/SimulatorPage.h"
#include "views/AxisRangeProfile.h"
#include "views/CWaveDlg.h"
#include "views/FrameHistory.h"
#include "views/SampleTime.h"
#include "views/WaveCursorPair.h"
#include "views/WaveTimeAxis.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kWaitMs = 20000; // generous: the machine may be busy

// Builds the press and release events by hand at data coordinates and sends them straight to the
// chart. The release carries no buttons, as a real release would.
void ShiftClick(QCustomPlot *chart, double sample, double value, Qt::MouseButton button)
{
    const QPointF at(chart->xAxis->coordToPixel(sample), chart->yAxis->coordToPixel(value));
    QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), button, button, Qt::ShiftModifier);
    QApplication::sendEvent(chart, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), button, Qt::NoButton,
                        Qt::ShiftModifier);
    QApplication::sendEvent(chart, &release);
}

TEST(WaveTimePage, SecondsOnTheAxisComeFromTheRunsMeasuredFrameRate)
{
    SetMessageHandlerForTesting([](const QString &) {});
    // The seconds setting is saved here and restored at the end, because the test switches it on.
    const bool secondsBefore = LoadTimeInSeconds();
    CVexloDlg page;
    page.resize(1000, 700);
    page.show();
    SimulatorConfig config;
    config.slotTable = {3};
    config.baseValues = {1000};
    config.noise = 0;
    config.framesPerSecond = 250;
    config.presses = {{0, 1.0, 1.0, 120}};
    std::unique_ptr<DeviceSimulator> sim = StartRunOnSimulator(page, config, kWaitMs);
    ASSERT_TRUE(sim);
    QTest::mouseClick(page.Item<QCheckBox>(CVexloDlg::IDC_SPLIT), Qt::LeftButton);
    page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB)->tabBar()->setCurrentIndex(1);
    CWaveDlg *wave = page.waveView();
    ASSERT_TRUE(wave->isVisible());

    // The status line's measurement gives the rate once a second has passed.
    WaveTimeAxis *axis = wave->TimeAxis();
    // 600 points at 250 frames a second take about 2.4 s, so the rate measurement has also had its
    // second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return axis->Rate().Known() && wave->PointCount(2 * 32) >= 600; }, kWaitMs));
    wave->MenuAction(CWaveDlg::ID_TIME_SECONDS)->trigger();
    const double rate = axis->Rate().Rate();
    // The 5 % tolerance accepts rates from 237.5 to 262.5.
    EXPECT_NEAR(rate, 250, 250 * 0.05) << "the simulator sends 250 frames a second";

    // Ticks on round seconds at that rate, labelled in seconds; the axis says the rate.
    wave->RepaintNow();
    QCustomPlot *diff = wave->Chart(kDifferenceChart);
    diff->replot();
    // The label carries the rate with one decimal, e.g. "时间 / s（250.0 帧/s）".
    EXPECT_EQ(diff->xAxis->label(), QStringLiteral("时间 / s（%1 帧/s）").arg(QString::number(rate, 'f', 1)));
    const QVector<double> ticks = diff->xAxis->tickVector();
    const QVector<QString> labels = diff->xAxis->tickVectorLabels();
    const QCPRange shown = diff->xAxis->range();
    std::vector<double> seconds;
    // The tick vector can hold ticks outside the shown range; only visible ticks are checked.
    for (int i = 0; i < ticks.size(); ++i) {
        if (ticks[i] < shown.lower || ticks[i] > shown.upper)
            continue;
        bool ok = false;
        seconds.push_back(labels[i].toDouble(&ok));
        ASSERT_TRUE(ok) << labels[i].toStdString();
        // Each tick sits at its label times the rate. For example, label 2 at 250 frames a second
        // puts the tick at sample 500.
        EXPECT_NEAR(ticks[i], seconds.back() * rate, 1e-6 * rate) << labels[i].toStdString();
    }
    ASSERT_GE(seconds.size(), 2u);
    const double step = seconds[1] - seconds[0];
    // The step must equal the one SecondsTickStep picks for the visible span in seconds and the
    // ticker's tick count.
    EXPECT_DOUBLE_EQ(step, SecondsTickStep(shown.size() / rate, diff->xAxis->ticker()->tickCount()));
    for (size_t i = 1; i < seconds.size(); ++i)
        EXPECT_NEAR(seconds[i] - seconds[i - 1], step, 1e-9) << i;

    // Cursors at samples 50 and 400 (the press, if the run's start caught it, or
    // the flat line): the readout gives each stored value, and their
    // differences in samples, in seconds at the run's rate and in counts.
    const FrameHistory &frames = *wave->Frames();
    // Finds the stored frame numbered `sample` and reads its value at indices 2, 0. If no frame
    // has that number, it records a failure and returns 0.
    auto valueAt = [&](uint32_t sample) {
        for (uint64_t f = frames.begin(); f < frames.end(); ++f)
            if (frames.x(f) == sample)
                return frames.Value(f, 2, 0);
        ADD_FAILURE() << "no frame numbered " << sample;
        return 0;
    };
    const int a = valueAt(50), b = valueAt(400);
    // A left shift-click sets cursor A and a right one sets cursor B.
    ShiftClick(diff, 50, a, Qt::LeftButton);
    ShiftClick(diff, 400, b, Qt::RightButton);
    const SampleTime time(rate);
    // The difference is 350 samples; at 250 frames a second that is 1.4 s, printed with the
    // Decimals() places SampleTime uses.
    EXPECT_EQ(wave->Cursors()->Text().toStdString(),
              QStringLiteral("A  TK03 差值  样本 50（%1）  值 %2\n"
                             "B  TK03 差值  样本 400（%3）  值 %4\n"
                             "B−A  350 样本  %5 s  值 %6  （%7）")
                  .arg(time.SecondsText(50))
                  .arg(a)
                  .arg(time.SecondsText(400))
                  .arg(b)
                  .arg(QString::number(350 / rate, 'f', time.Decimals()))
                  .arg(b - a)
                  .arg(time.RateText())
                  .toStdString());

    QTest::mouseClick(page.Item<QPushButton>(CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    SaveTimeInSeconds(secondsBefore);
    SetMessageHandlerForTesting({});
}

} // namespace
