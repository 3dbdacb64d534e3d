#include "SpanRaster.h"

#include <algorithm>
#include <cmath>

void SpanRaster::Reset(int first, int end, int rows)
{
    m_first = first;
    m_end = std::max(first, end);
    m_rows = std::max(rows, 0);
    m_pixels.assign(size_t(m_end - m_first) * size_t(m_rows), 0u);
    m_column = -1;
}

void SpanRaster::Flush()
{
    if (m_column < 0)
        return;
    const int top = std::max(m_top, 0), bottom = std::min(m_bottom, m_rows - 1);
    if (top <= bottom) {
        uint32_t *column = m_pixels.data() + size_t(m_column - m_first) * size_t(m_rows);
        std::fill(column + top, column + bottom + 1, m_colour);
    }
    m_column = -1;
}

void SpanRaster::Span(int column, double y0, double y1)
{
    if (column < m_first || column >= m_end)
        return;
    // Clamped before rounding: a value far off the axis must not overflow an int.
    const double limit = double(m_rows) + 1;
    const int a = int(std::floor(std::clamp(std::min(y0, y1), -1.0, limit) + 0.5));
    const int b = int(std::floor(std::clamp(std::max(y0, y1), -1.0, limit) + 0.5));
    if (column == m_column) {
        m_top = std::min(m_top, a);
        m_bottom = std::max(m_bottom, b);
        return;
    }
    Flush();
    m_column = column;
    m_top = a;
    m_bottom = b;
}

void SpanRaster::DrawLine(const ScreenPoint *points, size_t count, uint32_t colour)
{
    if (count == 0 || m_rows == 0 || m_first == m_end)
        return;
    m_colour = colour;
    m_column = -1;
    auto columnOf = [](double x) {
        return int(std::floor(std::clamp(x, -2.0e9, 2.0e9)));
    };
    if (count == 1)
        Span(columnOf(points[0].x), points[0].y, points[0].y);
    for (size_t i = 0; i + 1 < count; ++i) {
        ScreenPoint a = points[i], b = points[i + 1];
        if (b.x < a.x)
            std::swap(a, b);
        const int ca = columnOf(a.x), cb = columnOf(b.x);
        if (cb < m_first || ca >= m_end)
            continue;
        if (ca == cb) {
            Span(ca, a.y, b.y);
            continue;
        }
        // The piece of the segment within each column it crosses.
        const double slope = (b.y - a.y) / (b.x - a.x);
        const int c0 = std::max(ca, m_first), c1 = std::min(cb, m_end - 1);
        for (int c = c0; c <= c1; ++c) {
            const double xs = std::max(a.x, double(c)), xe = std::min(b.x, double(c + 1));
            Span(c, a.y + (xs - a.x) * slope, a.y + (xe - a.x) * slope);
        }
    }
    Flush();
}

void SpanRaster::CopyInto(uint32_t *image, ptrdiff_t pixelsPerRow) const
{
    const int width = m_end - m_first;
    for (int r = 0; r < m_rows; ++r) {
        uint32_t *out = image + ptrdiff_t(r) * pixelsPerRow + m_first;
        const uint32_t *in = m_pixels.data() + r;
        for (int c = 0; c < width; ++c)
            out[c] = in[size_t(c) * size_t(m_rows)];
    }
}
