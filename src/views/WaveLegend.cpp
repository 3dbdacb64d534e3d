/*
 * Draws a legend column right of the plot area and handles clicks and wheel turns on it.
 * SetEntries measures the width needed from the chart's font, then makeRoom widens the axis
 * rectangle's right minimum margin by it and lays the chart out at once. The box and the number of
 * rows in view are recomputed from the axis rectangle on each call to layout, and m_first, the
 * first entry in view, is kept in range by ScrollBy. An event filter on the chart takes left
 * clicks and wheel turns inside the box before the chart acts on them.
 */
#include "WaveLegend.h"

#include "WaveLayer.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr int kPad = 4;
constexpr int kGap = 8; // between the plot area and the box
constexpr int kSwatchWidth = 14, kSwatchHeight = 6;
constexpr int kBarWidth = 3; // where the entries in view lie among all
} // namespace

WaveLegend::WaveLegend(QCustomPlot *chart)
    : QCPLayerable(chart, WaveLayer::kOverLayer), m_margins(chart->axisRect()->minimumMargins())
{
    chart->installEventFilter(this);
}

bool WaveLegend::SetEntries(std::vector<Entry> entries)
{
    if (entries == m_entries)
        return false;
    m_entries = std::move(entries);
    // Measure before making room, then ScrollBy(0) re-clamps m_first, since fewer entries may
    // leave it past the last full page.
    m_width = measure();
    makeRoom();
    ScrollBy(0);
    return true;
}

void WaveLegend::Show(bool on)
{
    setVisible(on);
    makeRoom();
}

void WaveLegend::makeRoom()
{
    // Starting from the saved margins each time keeps repeated calls from adding the width twice;
    // unchanged margins skip the relayout.
    QMargins margins = m_margins;
    margins.setRight(margins.right() + (visible() ? m_width : 0));
    QCPAxisRect *rect = mParentPlot->axisRect();
    if (margins == rect->minimumMargins())
        return;
    rect->setMinimumMargins(margins);
    // Laid out now, not at the next drawing: the X range is chosen by the
    // plot area's width before then.
    QCPLayoutElement *layout = mParentPlot->plotLayout();
    layout->update(QCPLayoutElement::upPreparation);
    layout->update(QCPLayoutElement::upMargins);
    layout->update(QCPLayoutElement::upLayout);
}

int WaveLegend::measure() const
{
    if (m_entries.empty() || !mParentPlot)
        return 0;
    const QFontMetrics metrics(mParentPlot->font());
    int textWidth = 0;
    bool second = false;
    for (const Entry &e : m_entries) {
        textWidth = std::max(textWidth, metrics.horizontalAdvance(e.name));
        second |= e.second.isValid();
    }
    const int swatches = second ? 2 * kSwatchWidth + 2 : kSwatchWidth;
    // With one swatch this is the text width plus 39 (8 + 4 + 14 + 4 + 4 + 3 + 2); with two
    // swatches, 30 replaces 14, giving plus 55.
    return kGap + kPad + swatches + 4 + textWidth + kPad + kBarWidth + 2;
}

WaveLegend::Layout WaveLegend::layout() const
{
    Layout l;
    if (m_entries.empty() || !mParentPlot)
        return l;
    const QRect area = mParentPlot->axisRect()->rect();
    l.lineHeight = std::max(QFontMetrics(mParentPlot->font()).height(), 1);
    // As many whole lines as fit inside the padding, at least one and at most the entry count: a
    // height of 200 with 16-pixel lines gives (200 - 8) / 16 = 12.
    l.rows = std::clamp((area.height() - 2 * kPad) / l.lineHeight, 1, int(m_entries.size()));
    // The box starts kGap right of the plot area, drops kGap and 2 from the measured width, and is
    // only as tall as its rows.
    l.box = QRect(area.right() + 1 + kGap, area.top(), m_width - kGap - 2, l.rows * l.lineHeight + 2 * kPad);
    return l;
}

QRect WaveLegend::Box() const
{
    return layout().box;
}

QRect WaveLegend::EntryRect(int i) const
{
    const Layout l = layout();
    // Entries scrolled out of view get an empty rectangle, which EntryAt relies on to stop.
    if (l.box.isEmpty() || i < m_first || i >= m_first + l.rows || i >= int(m_entries.size()))
        return {};
    return QRect(l.box.left() + 1, l.box.top() + kPad + (i - m_first) * l.lineHeight, l.box.width() - 2,
                 l.lineHeight);
}

int WaveLegend::EntryAt(QPoint pos) const
{
    for (int i = m_first; i < int(m_entries.size()); ++i) {
        const QRect r = EntryRect(i);
        if (r.isEmpty())
            break;
        if (r.contains(pos))
            return i;
    }
    return -1;
}

void WaveLegend::ScrollBy(int entries)
{
    const int rows = layout().rows;
    // The upper bound keeps the last page full: 20 entries in 12 rows allow m_first from 0 to 8.
    m_first = std::clamp(m_first + entries, 0, std::max(int(m_entries.size()) - rows, 0));
}

bool WaveLegend::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != mParentPlot || !realVisibility())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A click on the legend is the legend's, not a drag of the chart.
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Right clicks and clicks outside the box go on to the chart.
        if (mouse->button() != Qt::LeftButton || !Box().contains(mouse->position().toPoint()))
            return false;
        const int i = EntryAt(mouse->position().toPoint());
        if (i >= 0)
            emit keyClicked(m_entries[size_t(i)].channel, mouse->modifiers());
        // A click on the box's padding is taken too, so it never starts a drag of the chart.
        return true;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!Box().contains(wheel->position().toPoint()))
            return false;
        const int before = m_first;
        // Turning the wheel up gives a positive delta and so scrolls towards the first entry.
        ScrollBy(-wheel->angleDelta().y() / 40); // three entries a notch
        if (m_first != before)
            mParentPlot->layer(WaveLayer::kOverLayer)->replot();
        return true;
    }
    default:
        return false;
    }
}

void WaveLegend::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    painter->setAntialiasing(false);
}

QRect WaveLegend::clipRect() const
{
    // One pixel more to the right and bottom, so the outline drawn along those edges of the box
    // stays inside the clip.
    return Box().adjusted(0, 0, 1, 1);
}

void WaveLegend::draw(QCPPainter *painter)
{
    const Layout l = layout();
    if (l.box.isEmpty())
        return;
    painter->setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1));
    painter->setBrush(Qt::white);
    painter->drawRect(l.box);
    painter->setFont(mParentPlot->font());
    const QColor hidden(0x90, 0x90, 0x90);
    for (int i = m_first; i < m_first + l.rows && i < int(m_entries.size()); ++i) {
        const Entry &e = m_entries[size_t(i)];
        const QRect line = EntryRect(i);
        int x = line.left() + kPad - 1;
        const int y = line.top() + (l.lineHeight - kSwatchHeight) / 2;
        for (const QColor &colour : {e.colour, e.second}) {
            if (!colour.isValid())
                continue;
            const QRect swatch(x, y, kSwatchWidth, kSwatchHeight);
            // A key not shown: its swatch as an outline, its name grey.
            if (e.shown) {
                painter->fillRect(swatch, colour);
            } else {
                painter->setPen(QPen(colour, 1));
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(swatch.adjusted(0, 0, -1, -1));
            }
            x += kSwatchWidth + 2;
        }
        painter->setPen(e.shown ? QColor(Qt::black) : hidden);
        // Must match the swatch widths advanced in the loop above and counted in measure, or names
        // would overlap the swatches.
        const int textLeft = line.left() + kPad - 1 + (e.second.isValid() ? 2 * kSwatchWidth + 2 : kSwatchWidth) + 4;
        painter->drawText(QRect(textLeft, line.top(), line.right() - textLeft, l.lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, e.name);
    }
    if (l.rows < int(m_entries.size())) {
        // A bar along the box's right edge: how much is in view, and where.
        const int track = l.box.height() - 2 * kPad;
        const int total = int(m_entries.size());
        // With a 192-pixel track, 20 entries, 12 rows and m_first 8, the bar starts 76 pixels down
        // and is 115 tall, never under 4.
        const int top = l.box.top() + kPad + track * m_first / total;
        const int height = std::max(track * l.rows / total, 4);
        painter->fillRect(QRect(l.box.right() - kBarWidth - 1, top, kBarWidth, height), QColor(0xa0, 0xa0, 0xa0));
    }
}
