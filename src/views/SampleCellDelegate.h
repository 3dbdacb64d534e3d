#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class SampleTableModel;

// Paints the table's cells without the style's per-cell work (a style option
// filled from six model roles, a text layout per cell): the cell's kind colour,
// then its number from a cache of rendered numbers, placed where the style
// centres text. A selected or focused cell is left to the style, so that the
// selection looks as everywhere else. A refresh repaints every visible cell
// (the list scrolls to its newest row), so this is what keeps a refresh cheap.
class SampleCellDelegate : public QStyledItemDelegate
{
public:
    SampleCellDelegate(const SampleTableModel &model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // The number in the bold black of a written cell on the cell's ground, at
    // the painter's pixel ratio.
    const QPixmap &Number(int value, const QColor &ground, qreal pixelRatio) const;

    const SampleTableModel &m_model;
    mutable QHash<qint64, QPixmap> m_numbers;
    mutable QFont m_font;
    mutable qreal m_pixelRatio = 0;
};
