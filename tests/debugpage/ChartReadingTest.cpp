// Reading the live charts against the device simulator: threshold lines, and
// one key at a time from the legend and the channel panel.

#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"
#include "platform/CTabCtrl.h"
#include "support/SimulatorPage.h"
#include "views/AxisRangeProfile.h"
#include "views/CWaveDlg.h"
#include "views/ChannelColour.h"
#include "views/ColorRefToQColor.h"
#include "views/ThresholdLines.h"

#include <QCheckBox>
#include <QImage>
#include <QSettings>
#include <QTabBar>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 20000; // generous: the machine may be busy

class ChartReading : public ::testing::Test
{
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    // The page with the waveforms in front, split, live on the simulator's
    // channels; waits until every chart has drawn points. Null on failure.
    std::unique_ptr<DeviceSimulator> startSplitRun(CVexloDlg &page, SimulatorConfig config)
    {
        page.resize(1200, 800);
        page.show();
        page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB)->tabBar()->setCurrentIndex(1);
        QTest::mouseClick(page.Item<QCheckBox>(CVexloDlg::IDC_SPLIT), Qt::LeftButton);
        auto sim = StartRunOnSimulator(page, config, kWaitMs);
        if (!sim)
            return nullptr;
        CWaveDlg *wave = page.waveView();
        const size_t keys = config.slotTable.size();
        const bool drawn = QTest::qWaitFor(
            [&] {
                wave->RepaintNow();
                return size_t(wave->DrawnGraphCount(kDifferenceChart)) == keys && wave->DrawnPointCount(kDifferenceChart) > 0;
            },
            kWaitMs);
        return drawn ? std::move(sim) : nullptr;
    }
};

// Pixels of the colour on one row of the chart's plot area.
int PixelsOnRow(const QImage &image, const QRect &area, int row, QRgb colour)
{
    int n = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        n += (image.pixel(x, row) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST_F(ChartReading, TheDevicesThresholdsAreDashedLinesAtTheirValueUntilTurnedOff)
{
    CVexloDlg page;
    SimulatorConfig config;
    config.slotTable = {3, 8};
    config.frameType = 2; // frames carry the device's thresholds
    config.thresholds = {40, 90};
    config.noise = 3;
    config.framesPerSecond = 200;
    auto sim = startSplitRun(page, config);
    ASSERT_TRUE(sim);
    CWaveDlg *wave = page.waveView();
    QCustomPlot *chart = wave->Chart(kDifferenceChart);

    const std::vector<ThresholdLines::Line> lines = wave->Thresholds().Lines(kDifferenceChart)->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (ThresholdLines::Line{3, 40, ColorRefToQColor(ChannelColour(0))}));
    EXPECT_EQ(lines[1], (ThresholdLines::Line{8, 90, ColorRefToQColor(ChannelColour(1))}));
    // The automatic range takes the lines in: noise of 3 alone would hide them.
    EXPECT_GE(chart->yAxis->range().upper, 90);
    // Only the difference chart has them.
    EXPECT_TRUE(wave->Thresholds().Lines(kBaseChart)->Lines().empty());
    EXPECT_TRUE(wave->Thresholds().Lines(kCurrentChart)->Lines().empty());

    // Drawn where the axis puts the value: the row with the most of the key's
    // colour, dashed (not a solid row), and nothing of it a few rows off.
    chart->replot(QCustomPlot::rpImmediateRefresh);
    QImage image = chart->grab().toImage();
    const QRect area = chart->axisRect()->rect();
    for (const ThresholdLines::Line &line : lines) {
        const double y = chart->yAxis->coordToPixel(line.value);
        const QRgb colour = line.colour.rgb();
        int best = -1, most = 0;
        for (int row = int(y) - 4; row <= int(y) + 4; ++row)
            if (const int n = PixelsOnRow(image, area, row, colour); n > most) {
                most = n;
                best = row;
            }
        SCOPED_TRACE(line.channel);
        EXPECT_LE(std::abs(best - y), 1.0) << best << " " << y;
        EXPECT_GT(most, area.width() * 5 / 10);
        EXPECT_LT(most, area.width() * 7 / 10);
        EXPECT_LT(PixelsOnRow(image, area, best - 4, colour), area.width() / 20);
        EXPECT_LT(PixelsOnRow(image, area, best + 4, colour), area.width() / 20);
    }

    // "显示阈值" belongs to the chart that draws the lines.
    wave->SetMenuChart(kBaseChart);
    EXPECT_FALSE(wave->MenuAction(CWaveDlg::ID_THRESHOLDS)->isEnabled());
    wave->SetMenuChart(kDifferenceChart);
    QAction *item = wave->MenuAction(CWaveDlg::ID_THRESHOLDS);
    EXPECT_EQ(item->text(), "显示阈值");
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    wave->RepaintNow();
    EXPECT_TRUE(wave->Thresholds().Lines(kDifferenceChart)->Lines().empty());
    chart->replot(QCustomPlot::rpImmediateRefresh);
    image = chart->grab().toImage();
    const double y = chart->yAxis->coordToPixel(90);
    for (int row = int(y) - 2; row <= int(y) + 2; ++row)
        EXPECT_EQ(PixelsOnRow(image, area, row, lines[1].colour.rgb()), 0) << row;
    // Kept with the chart's other choices.
    EXPECT_EQ(QSettings().value(QStringLiteral("Differ/THRESHOLD")).toString(), "0");
    EXPECT_FALSE(LoadThresholdsShown(kDifferenceChart));
    EXPECT_TRUE(LoadThresholdsShown(kBaseChart));

    page.OnMainWindowClosing();
}

} // namespace
