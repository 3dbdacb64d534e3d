/*
 * Draws dashed horizontal threshold lines on a chart layer, and decides for each chart which lines
 * to show. WaveThresholds::Update builds a chart's lines from the store's drawn series and the
 * threshold chosen per channel. It hands them to that chart's ThresholdLines and reports whether a
 * redraw is needed. Extent gives the span of the lines for the automatic range. Each chart's
 * on/off flag is read from and written to QSettings, in the chart's axis-range group.
 */
#include "ThresholdLines.h"

#include "ChannelColour.h"
#include "ColorRefToQColor.h"
#include "WaveLayer.h"
#include "WaveStore.h"
#include "platform/IniProfile.h"

#include <QSettings>

#include <algorithm>

ThresholdLines::ThresholdLines(QCustomPlot *chart) : QCPLayerable(chart, WaveLayer::kOverLayer) {}

bool ThresholdLines::SetLines(std::vector<Line> lines)
{
    // A line that moved within its pixel row (the combined layout's follow
    // the base's noise) is not worth a redraw of the chart.
    const QCPAxis *y = mParentPlot->yAxis;
    // Lines count as equal when their channel, colour and rounded pixel row under the current Y
    // scale match. m_lines still takes the new exact values.
    const bool same = lines.size() == m_lines.size()
                      && std::equal(lines.begin(), lines.end(), m_lines.begin(), [y](const Line &a, const Line &b) {
                             return a.channel == b.channel && a.colour == b.colour
                                    && qRound(y->coordToPixel(a.value)) == qRound(y->coordToPixel(b.value));
                         });
    m_lines = std::move(lines);
    return !same;
}

void ThresholdLines::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    // Keeps the one-pixel dashes unblended.
    painter->setAntialiasing(false);
}

QRect ThresholdLines::clipRect() const
{
    return mParentPlot ? mParentPlot->axisRect()->rect() : QRect();
}

void ThresholdLines::draw(QCPPainter *painter)
{
    const QRect area = mParentPlot->axisRect()->rect();
    for (const Line &line : m_lines) {
        const double y = mParentPlot->yAxis->coordToPixel(line.value);
        // Skips lines outside the plot area. The +1 matches the way QRect's bottom() and right()
        // stop one pixel short, which the line's end also allows for.
        if (y < area.top() || y > area.bottom() + 1)
            continue;
        // A dash of 6 and a gap of 4 pixels: apart from any trace of the data.
        QPen pen(line.colour, 1);
        pen.setDashPattern({6, 4});
        painter->setPen(pen);
        painter->drawLine(QLineF(area.left(), y, area.right() + 1, y));
    }
}

WaveThresholds::WaveThresholds(const std::array<QCustomPlot *, kWaveChartCount> &charts)
{
    for (int c = 0; c < kWaveChartCount; ++c) {
        m_lines[c] = new ThresholdLines(charts[c]);
        m_shown[c] = LoadThresholdsShown(c);
    }
}

bool WaveThresholds::Draws(int chart, bool split)
{
    // In the split layout only the difference chart draws lines; in the combined layout only the
    // base chart does.
    return split ? chart == kDifferenceChart : chart == kBaseChart;
}

void WaveThresholds::SetShown(int chart, bool on)
{
    m_shown[chart] = on;
    SaveThresholdsShown(chart, on);
}

bool WaveThresholds::Update(int chart, const WaveStore &store)
{
    std::vector<ThresholdLines::Line> lines;
    const bool split = store.split();
    if (m_shown[chart] && Draws(chart, split)) {
        // Split: the differences; combined: the current values, from the base.
        const int kind = split ? 2 : 1;
        for (int slot = 0; slot < 32; ++slot) {
            const WaveStore::Series &s = store.series(kind * 32 + slot);
            if (!store.drawn(kind * 32 + slot) || s.chart != chart)
                continue;
            const ChartThresholds::Choice choice = m_values.For(s.channel);
            if (choice.source == ChartThresholds::Source::None)
                continue;
            std::optional<double> y = double(choice.value);
            // In the combined layout the threshold becomes the current value that would reach it
            // from the newest base value. A base series with no id or no points gives no line, and
            // so does an empty result.
            if (!split) {
                const WaveStore::Series &base = store.series(slot);
                if (!base.id || base.history->count() == 0)
                    continue;
                y = CurrentAtThreshold(base.history->value(base.history->end() - 1), choice.value,
                                       m_values.DifferenceMode());
            }
            if (y)
                lines.push_back({s.channel, *y, ColorRefToQColor(ChannelColour(s.colour))});
        }
    }
    return m_lines[chart]->SetLines(std::move(lines));
}

std::optional<QCPRange> WaveThresholds::Extent(int chart) const
{
    const std::vector<ThresholdLines::Line> &lines = m_lines[chart]->Lines();
    if (lines.empty())
        return std::nullopt;
    // Only the values decide the span; the channels and colours play no part.
    const auto [lo, hi] = std::minmax_element(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        return a.value < b.value;
    });
    return QCPRange(lo->value, hi->value);
}

bool LoadThresholdsShown(int chart)
{
    QSettings settings;
    settings.beginGroup(AxisRangeSection(chart));
    // Defaults to "1", so the lines are on unless the stored value parses to 0.
    return IniProfile::parseInt(settings.value(QStringLiteral("THRESHOLD"), QStringLiteral("1")).toString()) != 0;
}

void SaveThresholdsShown(int chart, bool on)
{
    QSettings settings;
    settings.beginGroup(AxisRangeSection(chart));
    settings.setValue(QStringLiteral("THRESHOLD"), on ? QStringLiteral("1") : QStringLiteral("0"));
}
