/*
 * A QLabel that paints its background from a COLORREF through its palette, with black text, and
 * emits clicked for left mouse presses along with the modifiers held.
 */
#include "CColorStatic.h"

#include "ColorRefToQColor.h"

#include <QApplication>
#include <QMouseEvent>

CColorStatic::CColorStatic(QWidget *parent)
    : QLabel(parent), m_bkColor(QColorToColorRef(QApplication::palette().color(QPalette::Button)))
{
    setAutoFillBackground(true);
    applyPalette();
}

void CColorStatic::SetBkColor(uint32_t colorRef)
{
    // The top byte is cleared, so BkColor returns only the 0x00BBGGRR bits.
    m_bkColor = colorRef & 0x00FFFFFFu;
    applyPalette();
}

void CColorStatic::applyPalette()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorRefToQColor(m_bkColor));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
}

void CColorStatic::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked(event->modifiers());
    // The base handler still runs for every button, so QLabel's own handling goes on.
    QLabel::mousePressEvent(event);
}
