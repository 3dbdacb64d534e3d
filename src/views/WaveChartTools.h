#pragma once

#include "AutoYRange.h"
#include "AxisRangeProfile.h"
#include "VisibleDataExport.h"
#include "VisibleSeries.h"
#include "WaveStore.h"
#include "WaveReadout.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>

#include <qcustomplot.h>

#include <array>
#include <optional>
#include <vector>

class WaveCursor;
class WaveLegend;
class WaveTimeAxis;

// What helps an engineer read the waveform charts, apart from drawing the
// data: the automatic Y range of each chart and the Y zoom and pan with Ctrl,
// the legend, and the readout of the value under the mouse. The view calls
// Update() for a chart once its X range is set, before it is drawn.
class WaveChartTools : public QObject
{
    Q_OBJECT
public:
    // The legend shows by itself up to this many keys.
    static constexpr int kLegendKeyLimit = 32;

    WaveChartTools(const std::array<QCustomPlot *, kWaveChartCount> &charts, const WaveStore &store,
                   QObject *parent = nullptr);

    // The chart's legend: its entries, shown or not, and the room it takes
    // beside the plot area. Before the chart's X range is chosen, which
    // depends on the plot area's width.
    void UpdateLegend(int chart);
    // Sets the chart's automatic Y range (when on).
    void Update(int chart);
    // Values the automatic range takes in besides the data (the threshold lines).
    void SetRangeAlso(int chart, std::optional<QCPRange> also) { m_also[chart] = also; }

    // "自动量程": remembered in the profile with the axis range.
    bool AutoRange(int chart) const { return m_auto[chart]; }
    void SetAutoRange(int chart, bool on);
    // "显示图例": shown by default while the chart has at most 32 keys.
    bool LegendShown(int chart) const;
    void SetLegendShown(int chart, bool on);

    WaveLegend *Legend(int chart) const { return m_legend[chart]; }
    WaveCursor *Cursor(int chart) const { return m_cursor[chart]; }

    // The readout for the mouse at pixel `pos` of a chart; an empty text when
    // no series is near. Draws it, and in the split layout the line on every chart.
    QString ShowReadout(int chart, QPointF pos);
    void HideReadout();
    // The stored point of the chart's series nearest to pixel `pos`, looked
    // for within `reach` pixels in X (not found: none there).
    Readout NearestAt(int chart, QPointF pos, double reach) const;
    // The readout gives seconds when this axis shows them.
    void SetTimeAxis(const WaveTimeAxis *axis) { m_timeAxis = axis; }
    // The key at pixel `pos` of a chart: its legend entry's, or the nearest
    // series' (as the readout finds it); -1 for none.
    int KeyAt(int chart, QPointF pos) const;

    // The shown series of the shown charts, by channel and then kind, and the
    // X range they show: what "导出可见数据..." writes. False when no chart shows any.
    bool ShownData(std::vector<ExportedSeries> &columns, double &xLow, double &xHigh) const;

signals:
    // The chart's automatic range was turned on or off (by the user's Ctrl zoom or pan too).
    void autoRangeChanged(int chart, bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool chartShown(int chart) const;
    void setYRange(int chart, double lower, double upper);

    std::array<QCustomPlot *, kWaveChartCount> m_charts;
    const WaveStore &m_store;
    QElapsedTimer m_clock;
    AutoYRange m_range[kWaveChartCount];
    VisibleExtentCache m_extent[WaveStore::kSeriesCount];
    bool m_auto[kWaveChartCount] = {};
    std::optional<QCPRange> m_also[kWaveChartCount];
    int m_legendChoice[kWaveChartCount] = {-1, -1, -1}; // -1: by the number of series
    bool m_settingY = false;
    WaveLegend *m_legend[kWaveChartCount] = {};
    // What each legend was built from (series entry, channel, colour, shown;
    // the layout): built again only when that changes, not on every refresh.
    std::vector<std::array<int, 4>> m_legendKey[kWaveChartCount];
    bool m_legendSplit[kWaveChartCount] = {};
    WaveCursor *m_cursor[kWaveChartCount] = {};
    const WaveTimeAxis *m_timeAxis = nullptr;
};
