/*
 * Paints a PackageGeometry computed elsewhere, and reads the ChipDefinition only to fill pins
 * whose channel is enabled. All drawing happens inside one save/restore pair, so the caller's pen,
 * brush, font and background mode come back unchanged.
 */
#include "PaintPackageDiagram.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

const QColor kBodyFill(137, 145, 150);
const QColor kPinFill(185, 196, 202);
const QColor kEnabledFill(255, 0, 0);

// A filled rectangle with a one-pixel black outline on its inner edge, covering
// left .. right - 1 and top .. bottom - 1 as the platform's rectangle does.
void drawBox(QPainter &painter, const PinRect &r, const QColor &fill)
{
    // An empty box draws nothing. A one-pixel outline adds a pixel to drawRect's width and height,
    // so the -1 keeps the box ending at right - 1 and bottom - 1.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    painter.setBrush(fill);
    painter.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
}

// Centred in the box, starting at its bottom and running upward.
void drawVerticalLabel(QPainter &painter, const PinRect &box, const QString &label, const QFont &font)
{
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(label);
    if (w == 0)
        return;
    const int t = fm.height();
    // The text height t is centred across the box's width and the label's advance w along its
    // height, starting from the bottom. A box 22 high with a label 14 wide starts 4 above its
    // bottom.
    const int x = box.left + (box.right - box.left - t) / 2;
    int y = box.bottom - (box.bottom - box.top - w) / 2;
    painter.save();
    painter.setFont(font);
    for (const QChar c : label) {
        painter.save();
        painter.translate(x, y);
        // A rotation of -90 degrees makes each glyph read upward; y then moves up by that
        // character's advance for the next one.
        painter.rotate(-90);
        painter.drawText(0, fm.ascent(), QString(c));
        painter.restore();
        y -= fm.horizontalAdvance(c);
    }
    painter.restore();
}

} // namespace

void PaintPackageDiagram(QPainter &painter, const PackageGeometry &geometry,
                         const ChipDefinition &chip, const QFont &font)
{
    if (!geometry.drawn)
        return;
    painter.save();
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBackgroundMode(Qt::TransparentMode);

    drawBox(painter, geometry.body, kBodyFill);
    const PinRect &mark = geometry.pinMark;
    painter.setBrush(kPinFill);
    // The mark needs more than one pixel each way, because the -1 adjustment would otherwise leave
    // an empty or negative rectangle.
    if (mark.right - mark.left > 1 && mark.bottom - mark.top > 1)
        painter.drawEllipse(QRect(mark.left, mark.top, mark.right - mark.left - 1, mark.bottom - mark.top - 1));

    QFont vertical = font;
    vertical.setPixelSize(12);
    vertical.setWeight(QFont::Normal);

    for (const PinGeometry &pin : geometry.pins) {
        painter.drawText(pin.numberRect.toRect(), int(pin.numberAlignment) | Qt::TextSingleLine,
                         QString::number(pin.number));
        // Only pins whose label names a channel look up that channel's enabled flag; every other
        // pin gets the plain pin fill.
        const bool enabled = pin.channel >= 0 && chip.ChannelEnabled[size_t(pin.channel)] != 0;
        drawBox(painter, pin.box, enabled ? kEnabledFill : kPinFill);
        if (pin.verticalLabel)
            drawVerticalLabel(painter, pin.box, pin.label, vertical);
        else
            painter.drawText(pin.box.toRect(), Qt::AlignCenter | Qt::TextSingleLine, pin.label);
    }
    painter.restore();
}
