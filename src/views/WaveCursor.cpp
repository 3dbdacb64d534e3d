#include "WaveCursor.h"

#include <QFontMetrics>

// The top layer, which has a buffer of its own: a mouse move repaints it
// alone. It also holds the selection rectangle, which draws nothing until a
// drag; one more buffer would cost a clear on every replot.
const QString WaveCursor::kLayer = QStringLiteral("overlay");

namespace {
QString CursorLayer(QCustomPlot *chart)
{
    chart->layer(WaveCursor::kLayer)->setMode(QCPLayer::lmBuffered);
    return WaveCursor::kLayer;
}
} // namespace

WaveCursor::WaveCursor(QCustomPlot *chart) : QCPLayerable(chart, CursorLayer(chart)) {}

void WaveCursor::SetText(const QString &text, QPoint at)
{
    m_text = text;
    m_at = at;
}

void WaveCursor::SetLine(std::optional<double> x)
{
    m_line = x;
}

void WaveCursor::Clear()
{
    m_text.clear();
    m_line.reset();
}

QRect WaveCursor::TextBox() const
{
    if (m_text.isEmpty() || !mParentPlot)
        return {};
    const QFontMetrics metrics(mParentPlot->font());
    const QRect area = mParentPlot->axisRect()->rect();
    QRect box(0, 0, metrics.horizontalAdvance(m_text) + 8, metrics.height() + 4);
    // Below right of the cursor, or where the chart has room.
    box.moveTopLeft(m_at + QPoint(14, 14));
    if (box.right() > area.right())
        box.moveRight(m_at.x() - 6);
    if (box.bottom() > area.bottom())
        box.moveBottom(m_at.y() - 6);
    return box;
}

void WaveCursor::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    painter->setAntialiasing(false);
}

QRect WaveCursor::clipRect() const
{
    return mParentPlot ? mParentPlot->axisRect()->rect() : QRect();
}

void WaveCursor::draw(QCPPainter *painter)
{
    const QRect area = mParentPlot->axisRect()->rect();
    if (m_line) {
        const double px = mParentPlot->xAxis->coordToPixel(*m_line);
        painter->setPen(QPen(QColor(0x40, 0x40, 0x40, 160), 1));
        painter->drawLine(QLineF(px, area.top(), px, area.bottom()));
    }
    const QRect box = TextBox();
    if (box.isEmpty())
        return;
    painter->setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter->setBrush(QColor(255, 255, 224, 240));
    painter->drawRect(box);
    painter->setPen(Qt::black);
    painter->setFont(mParentPlot->font());
    painter->drawText(box, Qt::AlignCenter, m_text);
}
