/*
 * Paints each unselected, written cell itself: it fills the column's kind colour, then draws the
 * number from a cache of pixmaps rendered per value and ground colour. The number is centred
 * within the style's text margins and clipped when it is wider. Selected or focused cells go to
 * the base delegate. The cache is emptied whole when the model's bold font or the pixel ratio
 * changes, or when it reaches its size limit.
 */
#include "SampleCellDelegate.h"

#include "SampleTableModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {
// Numbers kept rendered; a run's values repeat, so few are ever rendered again.
constexpr int kKeptNumbers = 2048;
} // namespace

SampleCellDelegate::SampleCellDelegate(const SampleTableModel &model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

const QPixmap &SampleCellDelegate::Number(int value, const QColor &ground, qreal pixelRatio) const
{
    // A font or pixel ratio change makes every cached pixmap stale, so the whole cache is dropped
    // and the new settings are remembered.
    if (m_font != m_model.BoldFont() || m_pixelRatio != pixelRatio) {
        m_numbers.clear();
        m_font = m_model.BoldFont();
        m_pixelRatio = pixelRatio;
    }
    // Rendered on the cell's own ground, so that the glyphs' edges blend as
    // the style's do (text smoothed onto transparency comes out heavier).
    const qint64 key = (qint64(value) << 32) | qint64(ground.rgb() & 0xffffffu);
    // The key holds the value in its upper 32 bits and the ground's 24 RGB bits below them, so one
    // number on two column colours gets two pixmaps.
    auto found = m_numbers.constFind(key);
    if (found != m_numbers.constEnd())
        return *found;
    // At the limit the cache is emptied whole rather than trimmed; the numbers now on screen are
    // rendered again as they are painted.
    if (m_numbers.size() >= kKeptNumbers)
        m_numbers.clear();
    const QString text = QString::number(value);
    const QFontMetrics metrics(m_font);
    // The width is at least one pixel, so the pixmap is never null, even for a zero advance.
    const QSize size(std::max(metrics.horizontalAdvance(text), 1), metrics.height());
    // The pixmap is sized in device pixels and tagged with the ratio, so it draws at its logical
    // size and stays sharp on dense screens.
    QPixmap pixmap(size * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(ground);
    QPainter painter(&pixmap);
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    painter.end();
    return *m_numbers.insert(key, pixmap);
}

void SampleCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    int value;
    // The model row goes through the window to the stored row, as in the model's data().
    if (!m_model.Store().cell(m_model.Window().historyRow(index.row()), index.column(), value))
        return; // an empty cell: no text, no colour
    const QRect &cell = option.rect;
    const QColor ground = SampleTableModel::CellColour(index.column());
    painter->fillRect(cell, ground);
    const QPixmap &number = Number(value, ground, painter->device()->devicePixelRatioF());
    // The logical size is the device size divided by the ratio: 40x32 device pixels at ratio 2
    // gives 20x16.
    const QSize size = (QSizeF(number.size()) / number.devicePixelRatio()).toSize();
    // Centred inside the margins the style keeps for text.
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect inner = cell.adjusted(margin, 0, -margin, 0);
    // A number wider than the inner rect gets a negative offset here and overflows both sides
    // evenly; the clip below cuts it.
    const QPoint at(inner.x() + (inner.width() - size.width()) / 2, cell.y() + (cell.height() - size.height()) / 2);
    if (size.width() <= inner.width()) {
        painter->drawPixmap(at, number);
        return;
    }
    // Save and restore keep the clip from reaching the cells painted afterwards.
    painter->save();
    painter->setClipRect(inner, Qt::IntersectClip);
    painter->drawPixmap(at, number);
    painter->restore();
}
