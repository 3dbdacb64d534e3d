#pragma once

#include "AxisRangeProfile.h"
#include "ChartThresholds.h"

#include <qcustomplot.h>

#include <QColor>

#include <array>
#include <optional>
#include <vector>

class WaveStore;

// The dashed threshold lines of one chart, a line per shown key in the key's
// colour across the plot. On the layer of the axes and the legend, so new
// points alone do not draw them again; a saved picture has them too.
class ThresholdLines : public QCPLayerable
{
public:
    struct Line
    {
        int channel = 0;
        double value = 0; // on the chart's Y axis
        QColor colour;
        bool operator==(const Line &) const = default;
    };

    explicit ThresholdLines(QCustomPlot *chart);

    // True when the lines changed.
    bool SetLines(std::vector<Line> lines);
    const std::vector<Line> &Lines() const { return m_lines; }

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;
    QRect clipRect() const override;

private:
    std::vector<Line> m_lines;
};

// The threshold lines of the waveform view: which thresholds (ChartThresholds
// chooses), on which chart, at what level, and whether the user wants them
// ("显示阈值", per chart, kept in the profile beside the axis range). The
// difference chart draws them in the split layout; the combined layout, which
// has no differences, draws them on its one chart where each key's current
// value would reach its threshold from the key's newest base value.
class WaveThresholds
{
public:
    explicit WaveThresholds(const std::array<QCustomPlot *, kWaveChartCount> &charts);

    ChartThresholds &Values() { return m_values; }
    const ChartThresholds &Values() const { return m_values; }

    // Whether the chart can show lines in this layout, and whether it does.
    static bool Draws(int chart, bool split);
    bool Shown(int chart) const { return m_shown[chart]; }
    void SetShown(int chart, bool on);

    // Brings the chart's lines up to date with the store's drawn series;
    // true when they changed (the chart then needs a full redraw).
    bool Update(int chart, const WaveStore &store);
    // The lowest and highest line of the chart, for its automatic range.
    std::optional<QCPRange> Extent(int chart) const;
    ThresholdLines *Lines(int chart) const { return m_lines[chart]; }

private:
    std::array<ThresholdLines *, kWaveChartCount> m_lines{};
    bool m_shown[kWaveChartCount] = {};
    ChartThresholds m_values;
};

// "显示阈值" of a chart: "THRESHOLD" of its profile section, on unless "0".
bool LoadThresholdsShown(int chart);
void SaveThresholdsShown(int chart, bool on);
