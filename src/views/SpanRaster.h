#pragma once

#include "DecimateSeries.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Lines drawn the way a chart full of noisy series needs: each line becomes
// one vertical run of pixels per pixel column (everything the line touches in
// that column, joined to its neighbours), written straight into memory, column
// by column. No antialiasing, nothing outside the picture is touched, and a
// column costs the same however many points fell into it.
//
// The raster holds columns [first, end) of a picture `rows` pixels tall, each
// column contiguous, so that a tall run is one fill. A pixel holds the index
// of its colour (a chart has a few dozen), a quarter of the memory a colour
// would take to fill, keep and copy out.
class SpanRaster
{
public:
    // Colours one picture can hold; lines in further colours draw in the last.
    static constexpr int kMaxColours = 255;

    // Starts empty (0, transparent) over columns [first, end).
    void Reset(int first, int end, int rows);

    // Draws the polyline through points given in pixel units: x from the
    // picture's left edge (column c covers [c, c + 1)), y from its top edge
    // (row r is centred on r). Points come in X order; parts outside the held
    // columns or rows are left out. Later lines cover earlier ones.
    void DrawLine(const ScreenPoint *points, size_t count, uint32_t colour);
    // The same line drawn beneath what is there: it shows only where no line
    // was drawn before. Drawing lines top-down this way gives the same picture
    // as DrawLine bottom-up, but where noisy lines cover whole columns, each
    // pixel is written once instead of once per line.
    void DrawLineBelow(const ScreenPoint *points, size_t count, uint32_t colour);
    // Below mode: every held column is drawn from top to bottom, so no line
    // drawn beneath can show any more.
    bool AllCovered() const { return m_first < m_end && m_coveredColumns == m_end - m_first; }

    // Writes the held columns into a picture whose row r starts at
    // image + r * pixelsPerRow (32-bit pixels).
    void CopyInto(uint32_t *image, ptrdiff_t pixelsPerRow) const { CopyInto(image, pixelsPerRow, m_first, m_end, 0); }
    // Writes held columns [from, to) into the picture's columns [from + moved, to + moved).
    void CopyInto(uint32_t *image, ptrdiff_t pixelsPerRow, int from, int to, int moved) const;

    int first() const { return m_first; }
    int end() const { return m_end; }
    int rows() const { return m_rows; }
    uint32_t at(int column, int row) const
    {
        return m_palette[m_pixels[size_t(column - m_first) * size_t(m_rows) + size_t(row)]];
    }

private:
    // Adds the piece [y0, y1] (either order) of the current line in `column`.
    // Pieces in the same column gather in doubles and are rounded once, at
    // the flush: rounding is monotonic, so the run is the same.
    void Span(int column, double y0, double y1)
    {
        if (y1 < y0)
            std::swap(y0, y1);
        if (column == m_column) {
            m_topY = std::min(m_topY, y0);
            m_bottomY = std::max(m_bottomY, y1);
            return;
        }
        Flush();
        if (column < m_first || column >= m_end)
            return;
        m_column = column;
        m_topY = y0;
        m_bottomY = y1;
    }
    void Flush();
    void Draw(const ScreenPoint *points, size_t count, uint32_t colour);
    uint8_t ColourIndex(uint32_t colour);
    // Fills rows [top, bottom] of the column's pixels that are still empty.
    void FillEmpty(uint8_t *column, int top, int bottom) const;

    int m_first = 0, m_end = 0, m_rows = 0;
    std::vector<uint8_t> m_pixels;
    std::vector<uint32_t> m_palette{0u}; // index 0: nothing drawn
    uint8_t m_colour = 0;
    bool m_below = false;
    // Below mode: per column, rows [top, bottom] known to be all drawn.
    std::vector<int> m_coveredTop, m_coveredBottom;
    int m_coveredColumns = 0; // columns covered from top to bottom
    // The run being gathered: consecutive pieces in one column fill once.
    int m_column = -1;
    double m_topY = 0, m_bottomY = -1;
};
