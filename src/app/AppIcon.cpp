/*
 * Paints the application icon with QPainter at six sizes, from 16 to 256 pixels, and collects them
 * in one QIcon, so each size is drawn at its own resolution rather than scaled from a single
 * bitmap.
 */
#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A chip with a finger-sized touch pad and a wave across it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1F, 0x4E, 0x8C));
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76), s * 0.12, s * 0.12);
    p.setBrush(QColor(0xF2, 0xA9, 0x00));
    p.drawEllipse(QRectF(s * 0.30, s * 0.30, s * 0.40, s * 0.40));
    QPainterPath wave;
    wave.moveTo(s * 0.16, s * 0.62);
    wave.cubicTo(s * 0.35, s * 0.30, s * 0.60, s * 0.95, s * 0.84, s * 0.45);
    p.setBrush(Qt::NoBrush);
    // Stroke widths scale with the size but never fall below one pixel: at 16 px, 0.06 × 16 = 0.96
    // becomes 1.0.
    p.setPen(QPen(Qt::white, qMax(1.0, s * 0.06), Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wave);
    // Four pins on each side, at 22, 40, 58 and 76 percent of the height, just outside the body,
    // which spans 12 to 88 percent.
    for (int i = 0; i < 4; ++i) {
        const qreal y = s * (0.22 + 0.18 * i);
        p.setPen(QPen(QColor(0xB0, 0xB8, 0xC4), qMax(1.0, s * 0.04)));
        p.drawLine(QPointF(s * 0.02, y), QPointF(s * 0.12, y));
        p.drawLine(QPointF(s * 0.88, y), QPointF(s * 0.98, y));
    }
    return pixmap;
}

} // namespace

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(drawIcon(size));
    return icon;
}
