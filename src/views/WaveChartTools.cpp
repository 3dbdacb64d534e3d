/*
 * Attaches a legend, a mouse readout and an event filter to each waveform chart, and keeps each
 * chart's Y axis following its visible data while that chart's automatic range is on. Update()
 * takes the extent of each drawn series through a per-entry VisibleExtentCache, widens it by the
 * SetRangeAlso values and passes it through the chart's AutoYRange before setting the axis. Any Y
 * change not made through setYRange turns the automatic range off and emits autoRangeChanged.
 * Mouse moves with no button held show the readout found by NearestAt(), and leaving a chart hides
 * it. ShownData() gathers the drawn series of the shown charts for export.
 */
#include "WaveChartTools.h"

#include "ChannelColour.h"
#include "ColorRefToQColor.h"
#include "VisibleSeries.h"
#include "WaveCursor.h"
#include "WaveLegend.h"
#include "WaveStore.h"
#include "WaveTimeAxis.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <algorithm>

namespace {
// Series entries of a chart by channel slot, then kind (base, current,
// difference): the drawn ones, or all it holds.
std::vector<int> EntriesOn(const WaveStore &store, int chart, bool hiddenToo = false)
{
    // An entry number is kind * 32 + slot, so slot 2 yields entries 2, 34 and 66 in that order; an
    // id of 0 marks an unused entry.
    std::vector<int> entries;
    for (int slot = 0; slot < 32; ++slot)
        for (int kind = 0; kind < 3; ++kind) {
            const WaveStore::Series &s = store.series(kind * 32 + slot);
            if (s.id != 0 && s.chart == chart && (hiddenToo || store.drawn(kind * 32 + slot)))
                entries.push_back(kind * 32 + slot);
        }
    return entries;
}
} // namespace

WaveChartTools::WaveChartTools(const std::array<QCustomPlot *, kWaveChartCount> &charts, const WaveStore &store,
                               QObject *parent)
    : QObject(parent), m_charts(charts), m_store(store)
{
    // Update() passes m_clock.elapsed() to AutoYRange, so time counts from construction.
    m_clock.start();
    for (int c = 0; c < kWaveChartCount; ++c) {
        QCustomPlot *chart = m_charts[c];
        m_auto[c] = LoadAutoRange(c);
        m_legend[c] = new WaveLegend(chart);
        m_cursor[c] = new WaveCursor(chart);
        chart->setMouseTracking(true);
        chart->installEventFilter(this);
        // With Ctrl held the wheel zooms and a drag pans the Y axis instead of X.
        auto orient = [chart](Qt::KeyboardModifiers modifiers) {
            // Set again on every press and wheel event, so the axis follows the modifiers of that
            // event alone.
            const Qt::Orientation o = modifiers & Qt::ControlModifier ? Qt::Vertical : Qt::Horizontal;
            chart->axisRect()->setRangeDrag(o);
            chart->axisRect()->setRangeZoom(o);
        };
        connect(chart, &QCustomPlot::mousePress, this, [orient](QMouseEvent *e) { orient(e->modifiers()); });
        connect(chart, &QCustomPlot::mouseWheel, this, [orient](QWheelEvent *e) { orient(e->modifiers()); });
        connect(chart, &QCustomPlot::mouseMove, this, [this, c](QMouseEvent *e) {
            // While a button is held (a drag pan), the readout is not moved.
            if (e->buttons() == Qt::NoButton)
                ShowReadout(c, e->position());
        });
        // Any Y range not set here is the user's (Ctrl zoom or pan, the axis
        // dialog): it holds, and the automatic range goes off.
        connect(chart->yAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this, c] {
            // setYRange raises m_settingY around its own call, so ranges set by Update() pass here
            // without switching the automatic range off.
            if (!m_settingY && m_auto[c])
                SetAutoRange(c, false);
        });
    }
}

bool WaveChartTools::chartShown(int chart) const
{
    return !m_charts[chart]->isHidden();
}

void WaveChartTools::SetAutoRange(int chart, bool on)
{
    // An unchanged value returns early: nothing is saved, m_range keeps its state and no signal is
    // sent.
    if (m_auto[chart] == on)
        return;
    m_auto[chart] = on;
    m_range[chart].Reset();
    SaveAutoRange(chart, on);
    emit autoRangeChanged(chart, on);
}

bool WaveChartTools::LegendShown(int chart) const
{
    // -1 means no explicit choice; the default counts legend entries, and in the combined layout a
    // base and current of one channel make a single entry.
    if (m_legendChoice[chart] >= 0)
        return m_legendChoice[chart] != 0;
    return int(m_legend[chart]->Entries().size()) <= kLegendKeyLimit;
}

void WaveChartTools::SetLegendShown(int chart, bool on)
{
    m_legendChoice[chart] = on ? 1 : 0;
    UpdateLegend(chart);
}

void WaveChartTools::setYRange(int chart, double lower, double upper)
{
    m_settingY = true;
    m_charts[chart]->yAxis->setRange(lower, upper);
    m_settingY = false;
}

void WaveChartTools::UpdateLegend(int chart)
{
    // Hidden series are included so that the legend also lists them, with their drawn flag.
    const std::vector<int> entries = EntriesOn(m_store, chart, true);
    const bool split = m_store.split();
    std::vector<std::array<int, 4>> key;
    key.reserve(entries.size());
    for (int e : entries)
        key.push_back({e, m_store.series(e).channel, m_store.series(e).colour, m_store.drawn(e)});
    if (key != m_legendKey[chart] || split != m_legendSplit[chart]) {
        // An entry per key; in the combined layout its base and current swatches.
        std::vector<WaveLegend::Entry> legend;
        for (int e : entries) {
            const WaveStore::Series &s = m_store.series(e);
            const QColor colour = ColorRefToQColor(ChannelColour(s.colour));
            // Entries arrive as base, current, difference per slot. In the combined layout, slot
            // 3's current fills the second swatch of its base entry; its difference then finds
            // that swatch taken and gets an entry of its own.
            if (!legend.empty() && legend.back().channel == s.channel && !legend.back().second.isValid() && !split)
                legend.back().second = colour;
            else
                legend.push_back({ChannelName(s.channel), colour, QColor(), s.channel, m_store.drawn(e)});
        }
        m_legend[chart]->SetEntries(std::move(legend));
        m_legendKey[chart] = std::move(key);
        m_legendSplit[chart] = split;
    }
    // Called even when the entries did not change, so that a SetLegendShown choice takes effect.
    m_legend[chart]->Show(LegendShown(chart));
}

void WaveChartTools::Update(int chart)
{
    const std::vector<int> entries = EntriesOn(m_store, chart);
    const FrameHistory &timeline = m_store.timeline();

    // With the automatic range off, the Y range the user set is left as it is.
    if (!m_auto[chart])
        return;
    const QCPRange x = m_charts[chart]->xAxis->range();
    double lo = 0, hi = 0;
    bool any = false;
    for (int e : entries) {
        double a, b;
        const WaveStore::Series &s = m_store.series(e);
        // m_extent is indexed by entry and given the series id, so each series keeps its cache
        // across refreshes and the cache can tell a different series in the same entry.
        if (m_extent[e].Range(timeline, *s.history, s.id, x.lower, x.upper, a, b)) {
            lo = any ? std::min(lo, a) : a;
            hi = any ? std::max(hi, b) : b;
            any = true;
        }
    }
    // No visible point on any drawn series: the axis keeps its current range.
    if (!any)
        return;
    if (m_also[chart]) {
        lo = std::min(lo, m_also[chart]->lower);
        hi = std::max(hi, m_also[chart]->upper);
    }
    // AutoYRange gets the raw extent and the time; the span it returns is what the axis shows.
    m_range[chart].Update(lo, hi, m_clock.elapsed());
    const AutoYRange::Span r = m_range[chart].Range();
    const QCPRange shown = m_charts[chart]->yAxis->range();
    // Set only when the span differs, avoiding a needless rangeChanged and replot.
    if (shown.lower != r.lower || shown.upper != r.upper)
        setYRange(chart, r.lower, r.upper);
}

Readout WaveChartTools::NearestAt(int chart, QPointF pos, double reach) const
{
    QCustomPlot *plot = m_charts[chart];
    const QRect area = plot->axisRect()->rect();
    // Outside the plot area, or with an empty area, a default Readout is returned, which the
    // callers treat as not found.
    if (!area.contains(pos.toPoint()) || area.width() <= 0 || area.height() <= 0)
        return {};
    std::vector<ReadoutSeries> shown;
    for (int e : EntriesOn(m_store, chart))
        shown.push_back({e / 32, m_store.series(e).channel, m_store.series(e).history.get()});
    const QCPRange x = plot->xAxis->range(), y = plot->yAxis->range();
    // Pixels per data unit in X and Y let NearestPoint measure `reach` in pixels.
    return NearestPoint(m_store.timeline(), shown, plot->xAxis->pixelToCoord(pos.x()),
                        plot->yAxis->pixelToCoord(pos.y()), x.lower, x.upper, area.width() / x.size(),
                        area.height() / y.size(), reach);
}

int WaveChartTools::KeyAt(int chart, QPointF pos) const
{
    // A legend entry under the mouse wins over any series near it.
    if (m_legend[chart]->realVisibility()) {
        const int i = m_legend[chart]->EntryAt(pos.toPoint());
        if (i >= 0)
            return m_legend[chart]->Entries()[size_t(i)].channel;
    }
    const Readout found = NearestAt(chart, pos, 8);
    return found.found ? found.channel : -1;
}

QString WaveChartTools::ShowReadout(int chart, QPointF pos)
{
    const Readout found = NearestAt(chart, pos, 8);
    const QString text = ReadoutText(found, m_timeAxis ? m_timeAxis->Shown() : nullptr);
    for (int c = 0; c < kWaveChartCount; ++c) {
        // Whether anything was shown before, so that a cursor being cleared is still replotted to
        // erase it.
        const bool had = !m_cursor[c]->Text().isEmpty() || m_cursor[c]->Line();
        m_cursor[c]->SetText(c == chart ? text : QString(), pos.toPoint());
        // In the split layout a line marks the same sample on every chart.
        m_cursor[c]->SetLine(found.found && m_store.split() ? std::optional<double>(found.sample) : std::nullopt);
        // Only the cursor layer is replotted, and only on shown charts where something is or was
        // drawn.
        if (chartShown(c) && (had || !m_cursor[c]->Text().isEmpty() || m_cursor[c]->Line()))
            m_charts[c]->layer(WaveCursor::kLayer)->replot();
    }
    return text;
}

void WaveChartTools::HideReadout()
{
    for (int c = 0; c < kWaveChartCount; ++c) {
        if (m_cursor[c]->Text().isEmpty() && !m_cursor[c]->Line())
            continue;
        m_cursor[c]->Clear();
        if (chartShown(c))
            m_charts[c]->layer(WaveCursor::kLayer)->replot();
    }
}

bool WaveChartTools::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Leave)
        HideReadout();
    // The Leave event is passed on, not consumed.
    return QObject::eventFilter(watched, event);
}

bool WaveChartTools::ShownData(std::vector<ExportedSeries> &columns, double &xLow, double &xHigh) const
{
    columns.clear();
    bool any = false;
    // Entry 33 (slot 1, current) gets key 4 and entry 2 (slot 2, base) key 6, so sorting orders
    // columns by slot, then kind, across all charts.
    std::vector<std::pair<int, int>> order; // (slot x 3 + kind, entry)
    for (int c = 0; c < kWaveChartCount; ++c) {
        if (!chartShown(c))
            continue;
        if (!any) {
            // Split charts share one X range; the combined layout shows one chart.
            xLow = m_charts[c]->xAxis->range().lower;
            xHigh = m_charts[c]->xAxis->range().upper;
            any = true;
        }
        for (int e : EntriesOn(m_store, c))
            order.push_back({(e % 32) * 3 + e / 32, e});
    }
    std::sort(order.begin(), order.end());
    for (const auto &[key, e] : order)
        columns.push_back({e / 32, m_store.series(e).channel, m_store.series(e).history.get()});
    // Also false when charts are shown but none has a drawn series.
    return any && !columns.empty();
}
