// Reading the live charts against the device simulator: threshold lines, and
// one key at a time from the legend and the channel panel.

#include "DeviceSimulator.h"
#include "debugpage/CKeyTestDlg.h"
#include "debugpage/CVexloDlg.h"
#include "platform/CTabCtrl.h"
#include "support/SimulatorPage.h"
#include "views/AxisRangeProfile.h"
#include "views/CWaveDlg.h"
#include "views/ChannelColour.h"
#include "views/ColorRefToQColor.h"
#include "views/CColorStatic.h"
#include "views/ThresholdLines.h"
#include "views/WaveChartTools.h"
#include "views/WaveLegend.h"

#include <QCheckBox>
#include <QImage>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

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
        if (!sim) {
            ADD_FAILURE() << "the run did not start";
            return nullptr;
        }
        CWaveDlg *wave = page.waveView();
        const size_t keys = config.slotTable.size();
        const bool drawn = QTest::qWaitFor(
            [&] {
                wave->RepaintNow();
                return size_t(wave->DrawnGraphCount(kDifferenceChart)) == keys
                       && wave->PointCount(2 * 32 + int(keys) - 1) > 2;
            },
            kWaitMs);
        if (!drawn)
            ADD_FAILURE() << "drawn: " << wave->DrawnGraphCount(kDifferenceChart) << " series";
        return drawn ? std::move(sim) : nullptr;
    }
};

// Without the device's or the configuration page's threshold, the key test's
// suggestion is drawn, at the percentage the test dialog has chosen.
TEST_F(ChartReading, TheKeyTestsSuggestionsReachTheCharts)
{
    CVexloDlg page;
    KeyTestResults results;
    results.testedCount = 1;
    results.testedChannels[0] = 8;
    results.results[0] = 200;
    emit page.keyTestDialog()->suggestionsChanged(results, 60);
    const ChartThresholds &charts = page.waveView()->Thresholds().Values();
    EXPECT_EQ(charts.For(8), (ChartThresholds::Choice{ChartThresholds::Source::Suggested, 120}));
    emit page.keyTestDialog()->suggestionsChanged(KeyTestResults{}, 60); // a new test
    EXPECT_EQ(charts.For(8), ChartThresholds::Choice{});
}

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

// The channels the page's check boxes show ticked, among its first `rows`.
uint32_t Ticked(CVexloDlg &page, int rows)
{
    uint32_t ticked = 0;
    for (int s = 0; s < rows; ++s)
        if (page.Item<QCheckBox>(CVexloDlg::IDC_CHANNEL_CHECK + s)->isChecked())
            ticked |= 1u << s;
    return ticked;
}

void ClickEntry(QCustomPlot *chart, WaveLegend *legend, int entry, Qt::KeyboardModifiers modifiers = {})
{
    const QRect r = legend->EntryRect(entry);
    ASSERT_FALSE(r.isEmpty()) << entry;
    QTest::mouseClick(chart, Qt::LeftButton, modifiers, r.center());
}

void Wheel(QCustomPlot *chart, QPoint at, int notches)
{
    QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
}

// One run of 32 keys for all of it: the legend's place, solo and back from
// the legend, the swatches and the menu, the check boxes following each.
TEST_F(ChartReading, OneKeyAtATimeFromTheLegendAndTheSwatchesAndTheCheckBoxesFollow)
{
    CVexloDlg page;
    SimulatorConfig config;
    config.slotTable.clear();
    for (uint8_t c = 0; c < 32; ++c)
        config.slotTable.push_back(c);
    config.frameType = 2;
    config.noise = 3;
    config.framesPerSecond = 200;
    auto sim = startSplitRun(page, config);
    ASSERT_TRUE(sim);
    CWaveDlg *wave = page.waveView();
    const uint32_t all = ~0u;

    // At 32 keys each chart has its legend, right of the plot area, never on it.
    QRect plotArea[kWaveChartCount];
    for (int c = 0; c < kWaveChartCount; ++c) {
        SCOPED_TRACE(c);
        QCustomPlot *chart = wave->Chart(c);
        WaveLegend *legend = wave->Tools()->Legend(c);
        EXPECT_TRUE(legend->visible());
        ASSERT_EQ(legend->Entries().size(), 32u);
        EXPECT_EQ(legend->Entries()[5].name, "TK05");
        const QRect box = legend->Box();
        plotArea[c] = chart->axisRect()->rect();
        EXPECT_FALSE(box.isEmpty());
        EXPECT_FALSE(box.intersects(plotArea[c])) << box.left() << " " << plotArea[c].right();
        EXPECT_LE(box.right(), chart->width() - 1);
        EXPECT_LE(box.bottom(), plotArea[c].bottom() + 1);
    }
    // The split charts' plot areas still line up.
    EXPECT_EQ(plotArea[0].left(), plotArea[2].left());
    EXPECT_EQ(plotArea[0].right(), plotArea[2].right());

    QCustomPlot *chart = wave->Chart(kDifferenceChart);
    WaveLegend *legend = wave->Tools()->Legend(kDifferenceChart);
    // Longer than the chart: the wheel scrolls it.
    ASSERT_TRUE(legend->EntryRect(31).isEmpty());
    Wheel(chart, legend->Box().center(), -20);
    EXPECT_FALSE(legend->EntryRect(31).isEmpty());
    EXPECT_TRUE(legend->EntryRect(0).isEmpty());
    Wheel(chart, legend->Box().center(), 20);
    EXPECT_EQ(legend->FirstShown(), 0);

    // A click on TK01's entry: it alone, on the charts and in the panel.
    ClickEntry(chart, legend, 1);
    EXPECT_EQ(page.sampleSet().displayMask.load(), 1u << 1);
    EXPECT_EQ(Ticked(page, 32), 1u << 1);
    wave->RepaintNow();
    EXPECT_EQ(wave->DrawnGraphCount(kDifferenceChart), 1);
    EXPECT_EQ(wave->DrawnGraphCount(kBaseChart), 1);
    ASSERT_EQ(wave->Thresholds().Lines(kDifferenceChart)->Lines().size(), 1u);
    EXPECT_EQ(wave->Thresholds().Lines(kDifferenceChart)->Lines()[0].channel, 1);
    // The others keep their entries, greyed, and their points.
    EXPECT_EQ(legend->Entries().size(), 32u);
    EXPECT_FALSE(legend->Entries()[0].shown);
    EXPECT_TRUE(legend->Entries()[1].shown);
    EXPECT_GT(wave->PointCount(2 * 32 + 0), 0);

    // Ctrl+click adds TK05; a click on TK05 shows it alone; again: all.
    ClickEntry(chart, legend, 5, Qt::ControlModifier);
    EXPECT_EQ(page.sampleSet().displayMask.load(), (1u << 1) | (1u << 5));
    EXPECT_EQ(Ticked(page, 32), (1u << 1) | (1u << 5));
    ClickEntry(chart, legend, 5);
    EXPECT_EQ(Ticked(page, 32), 1u << 5);
    ClickEntry(chart, legend, 5);
    EXPECT_EQ(page.sampleSet().displayMask.load(), all);
    EXPECT_EQ(Ticked(page, 32), all);
    wave->RepaintNow();
    EXPECT_EQ(wave->DrawnGraphCount(kDifferenceChart), 32);
    EXPECT_TRUE(legend->Entries()[0].shown);

    // The channel panel's swatch does the same, and Ctrl+click there too.
    QTest::mouseClick(page.Item<CColorStatic>(CVexloDlg::IDC_SWATCH_A + 2), Qt::LeftButton);
    EXPECT_EQ(Ticked(page, 32), 1u << 2);
    QTest::mouseClick(page.Item<CColorStatic>(CVexloDlg::IDC_SWATCH_A + 3), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Ticked(page, 32), (1u << 2) | (1u << 3));
    // A check box unticked: the legend greys the key.
    QTest::mouseClick(page.Item<QCheckBox>(CVexloDlg::IDC_CHANNEL_CHECK + 3), Qt::LeftButton);
    EXPECT_EQ(page.sampleSet().displayMask.load() & (1u << 3), 0u);
    wave->RepaintNow();
    EXPECT_FALSE(legend->Entries()[3].shown);
    EXPECT_TRUE(legend->Entries()[2].shown);

    // "只看此通道" from the menu opened over a key: alone, and checked while so.
    wave->SetMenuKey(7);
    QAction *solo = wave->MenuAction(CWaveDlg::ID_SOLO);
    EXPECT_EQ(solo->text(), "只看此通道");
    EXPECT_TRUE(solo->isEnabled());
    EXPECT_FALSE(solo->isChecked());
    solo->trigger();
    EXPECT_EQ(Ticked(page, 32), 1u << 7);
    wave->SetMenuKey(7);
    EXPECT_TRUE(solo->isChecked());
    solo->trigger();
    EXPECT_EQ(Ticked(page, 32), all);
    wave->SetMenuKey(-1); // opened where no key is
    EXPECT_FALSE(solo->isEnabled());

    // The combined layout: an entry per key with both swatches, and the
    // lines where each key's current value reaches its threshold.
    QTest::mouseClick(page.Item<QCheckBox>(CVexloDlg::IDC_SPLIT), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            wave->RepaintNow();
            return wave->DrawnGraphCount(kBaseChart) == 64;
        },
        kWaitMs));
    WaveLegend *combined = wave->Tools()->Legend(kBaseChart);
    ASSERT_EQ(combined->Entries().size(), 32u);
    EXPECT_EQ(combined->Entries()[4].colour, ColorRefToQColor(ChannelColour(4)));
    EXPECT_EQ(combined->Entries()[4].second, ColorRefToQColor(ChannelColour(32 + 4)));
    EXPECT_FALSE(combined->Box().intersects(wave->Chart(kBaseChart)->axisRect()->rect()));
    const std::vector<ThresholdLines::Line> &lines = wave->Thresholds().Lines(kBaseChart)->Lines();
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[4], (ThresholdLines::Line{4, 1000 + 50, ColorRefToQColor(ChannelColour(32 + 4))}));

    page.OnMainWindowClosing();
}

} // namespace
