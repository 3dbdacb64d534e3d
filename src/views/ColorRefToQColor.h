#pragma once

#include <QColor>

#include <cstdint>

// A COLORREF (0x00BBGGRR, red in the low byte) as an opaque QColor.
inline QColor ColorRefToQColor(uint32_t colorRef)
{
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// The inverse, for reading back what a widget shows.
inline uint32_t QColorToColorRef(const QColor &colour)
{
    return uint32_t(colour.red()) | (uint32_t(colour.green()) << 8) | (uint32_t(colour.blue()) << 16);
}
