#include "WaveLegend.h"

#include "WaveLayer.h"

#include <QFontMetrics>

#include <algorithm>

namespace {
constexpr int kPad = 4;
constexpr int kSwatchWidth = 14, kSwatchHeight = 6;
} // namespace

WaveLegend::WaveLegend(QCustomPlot *chart) : QCPLayerable(chart, WaveLayer::kOverLayer) {}

bool WaveLegend::SetEntries(std::vector<Entry> entries)
{
    if (entries == m_entries)
        return false;
    m_entries = std::move(entries);
    return true;
}

WaveLegend::Layout WaveLegend::layout() const
{
    Layout l;
    if (m_entries.empty() || !mParentPlot)
        return l;
    const QRect area = mParentPlot->axisRect()->rect();
    const QFontMetrics metrics(mParentPlot->font());
    l.lineHeight = metrics.height();
    int textWidth = 0;
    for (const Entry &e : m_entries)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(e.name));
    l.columnWidth = kSwatchWidth + 4 + textWidth + 2 * kPad;
    // As many rows as the chart's height takes; the rest goes into more columns.
    l.rows = std::clamp((area.height() - 4 * kPad) / std::max(l.lineHeight, 1), 1, int(m_entries.size()));
    const int columns = (int(m_entries.size()) + l.rows - 1) / l.rows;
    l.box = QRect(area.left() + kPad, area.top() + kPad, columns * l.columnWidth, l.rows * l.lineHeight + 2 * kPad);
    return l;
}

QRect WaveLegend::Box() const
{
    return layout().box;
}

void WaveLegend::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    painter->setAntialiasing(false);
}

QRect WaveLegend::clipRect() const
{
    return mParentPlot ? mParentPlot->axisRect()->rect() : QRect();
}

void WaveLegend::draw(QCPPainter *painter)
{
    const Layout l = layout();
    if (l.box.isEmpty())
        return;
    painter->setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1));
    painter->setBrush(QColor(255, 255, 255, 230));
    painter->drawRect(l.box);
    painter->setFont(mParentPlot->font());
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const Entry &e = m_entries[size_t(i)];
        const int x = l.box.left() + (i / l.rows) * l.columnWidth + kPad;
        const int y = l.box.top() + kPad + (i % l.rows) * l.lineHeight;
        painter->fillRect(QRect(x, y + (l.lineHeight - kSwatchHeight) / 2, kSwatchWidth, kSwatchHeight), e.colour);
        painter->setPen(Qt::black);
        painter->drawText(QRect(x + kSwatchWidth + 4, y, l.columnWidth - kSwatchWidth - 4, l.lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, e.name);
    }
}
