/*
 * Rasterises polylines into a column-major byte raster of palette indexes. Draw cuts each segment
 * into pieces per column, Span gathers the pieces of one column, and Flush rounds them to rows and
 * writes the run, either over what is there or, in below mode, only into empty pixels, while
 * tracking each column's covered rows. CopyInto maps the indexes to colours through the palette.
 */
#include "SpanRaster.h"

#include <algorithm>
#include <cmath>

void SpanRaster::Reset(int first, int end, int rows)
{
    m_first = first;
    m_end = std::max(first, end);
    m_rows = std::max(rows, 0);
    // Column c's rows start at (c - first) * rows, so one run is one contiguous fill.
    m_pixels.assign(size_t(m_end - m_first) * size_t(m_rows), 0);
    m_palette.assign(1, 0u);
    m_coveredTop.assign(size_t(m_end - m_first), 0);
    // Top 0 above bottom -1 marks a column with nothing covered yet.
    m_coveredBottom.assign(size_t(m_end - m_first), -1);
    m_coveredColumns = 0;
}

namespace {

// floor(v + 0.5) for v within [-1, 2^31 - 2): the sum is positive, so
// truncation is the floor; one conversion, no compare.
inline int RoundRow(double v)
{
    // Example: 2.5 gives int(4.0) - 1 = 3; -0.7 gives int(0.8) - 1 = -1 = floor(-0.2).
    return int(v + 1.5) - 1;
}

} // namespace

uint8_t SpanRaster::ColourIndex(uint32_t colour)
{
    for (size_t i = 1; i < m_palette.size(); ++i)
        if (m_palette[i] == colour)
            return uint8_t(i);
    // The palette grows to at most 256 entries, index 0 included, so 255 is the highest index
    // returned.
    if (m_palette.size() <= size_t(kMaxColours))
        m_palette.push_back(colour);
    return uint8_t(m_palette.size() - 1);
}

void SpanRaster::FillEmpty(uint8_t *column, int top, int bottom) const
{
    for (int r = top; r <= bottom; ++r)
        column[r] = column[r] ? column[r] : m_colour;
}

void SpanRaster::Flush()
{
    if (m_column < 0)
        return;
    const int index = m_column - m_first;
    // Cleared first, so no return below leaves a run pending.
    m_column = -1;
    // Clamped before rounding: a value far off the axis must not overflow an int.
    const double limit = double(m_rows) + 1;
    // The clamp keeps RoundRow within its range; max and min then cut off rows outside the
    // picture.
    const int top = std::max(RoundRow(std::clamp(m_topY, -1.0, limit)), 0);
    const int bottom = std::min(RoundRow(std::clamp(m_bottomY, -1.0, limit)), m_rows - 1);
    if (top > bottom)
        return;
    uint8_t *column = m_pixels.data() + size_t(index) * size_t(m_rows);
    if (!m_below) {
        std::fill(column + top, column + bottom + 1, m_colour);
        return;
    }
    int &coveredTop = m_coveredTop[size_t(index)], &coveredBottom = m_coveredBottom[size_t(index)];
    // First run in this column: drawn as it is and recorded as the covered rows.
    if (coveredTop > coveredBottom) {
        std::fill(column + top, column + bottom + 1, m_colour);
        coveredTop = top;
        coveredBottom = bottom;
        m_coveredColumns += top == 0 && bottom == m_rows - 1;
        return;
    }
    if (coveredTop == 0 && coveredBottom == m_rows - 1)
        return;
    // Only the parts outside the known run can hold empty pixels.
    if (top < coveredTop)
        FillEmpty(column, top, std::min(bottom, coveredTop - 1));
    if (bottom > coveredBottom)
        FillEmpty(column, std::max(top, coveredBottom + 1), bottom);
    // A run that overlaps or touches the covered rows extends them; one across a gap is filled but
    // not recorded.
    if (top <= coveredBottom + 1 && bottom >= coveredTop - 1) {
        coveredTop = std::min(coveredTop, top);
        coveredBottom = std::max(coveredBottom, bottom);
        // A column can only turn full once here, since a full column returns early above.
        m_coveredColumns += coveredTop == 0 && coveredBottom == m_rows - 1;
    }
}

void SpanRaster::DrawLine(const ScreenPoint *points, size_t count, uint32_t colour)
{
    m_below = false;
    Draw(points, count, colour);
}

void SpanRaster::DrawLineBelow(const ScreenPoint *points, size_t count, uint32_t colour)
{
    m_below = true;
    Draw(points, count, colour);
}

void SpanRaster::Draw(const ScreenPoint *points, size_t count, uint32_t colour)
{
    if (count == 0 || m_rows == 0 || m_first == m_end)
        return;
    m_colour = ColourIndex(colour);
    m_column = -1;
    auto columnOf = [](double x) {
        // Shifted to be positive, truncation is the floor.
        return int(std::clamp(x, -4.0, 2.0e9) + 8.0) - 8;
    };
    // A single point still marks its own column; the loop below does nothing for it.
    if (count == 1)
        Span(columnOf(points[0].x), points[0].y, points[0].y);
    int nextColumn = columnOf(points[0].x);
    for (size_t i = 0; i + 1 < count; ++i) {
        ScreenPoint a = points[i], b = points[i + 1];
        int ca = nextColumn, cb = columnOf(b.x);
        nextColumn = cb;
        // Ordering the ends by column lets the column walk always go left to right.
        if (cb < ca) {
            std::swap(a, b);
            std::swap(ca, cb);
        }
        if (ca == cb) { // the common case: both ends in one column
            Span(ca, a.y, b.y);
            continue;
        }
        if (cb < m_first || ca >= m_end)
            continue;
        // The piece of the segment within each column it crosses.
        const double slope = (b.y - a.y) / (b.x - a.x);
        const int c0 = std::max(ca, m_first), c1 = std::min(cb, m_end - 1);
        for (int c = c0; c <= c1; ++c) {
            // Clip to [c, c + 1): from (1.5, 0) to (3.5, 4), column 2 gets Y 1 to 3.
            const double xs = std::max(a.x, double(c)), xe = std::min(b.x, double(c + 1));
            Span(c, a.y + (xs - a.x) * slope, a.y + (xe - a.x) * slope);
        }
    }
    // The last column's run is still pending.
    Flush();
}

void SpanRaster::CopyInto(uint32_t *image, ptrdiff_t pixelsPerRow, int from, int to, int moved) const
{
    // Column-major to row-major in blocks of columns, so that the block's
    // source lines stay in the cache from one row to the next.
    constexpr int kBlock = 32;
    const int begin = std::max(from, m_first) - m_first, end = std::min(to, m_end) - m_first;
    const size_t rows = size_t(m_rows);
    const uint32_t *palette = m_palette.data();
    for (int block = begin; block < end; block += kBlock) {
        const int blockEnd = std::min(end, block + kBlock);
        for (int r = 0; r < m_rows; ++r) {
            // Offset so that out[c] is picture column m_first + moved + c, c being relative to
            // m_first.
            uint32_t *out = image + ptrdiff_t(r) * pixelsPerRow + m_first + moved;
            const uint8_t *in = m_pixels.data() + r;
            for (int c = block; c < blockEnd; ++c)
                out[c] = palette[in[size_t(c) * rows]];
        }
    }
}
