/*
 * Tracks which consecutive history rows the table's list holds, and moves that window. Follow pins
 * it to the newest rows. Reach recentres it around the rows in view when they come too near an
 * edge. DropOldest shifts it as old rows leave the history.
 */
#include "TableRowWindow.h"

#include <algorithm>

// A minimum of 4 keeps the quarter-capacity margin at 1 or more.
TableRowWindow::TableRowWindow(int capacity) : m_capacity(std::max(capacity, 4)) {}

int TableRowWindow::windowRow(uint64_t historyRow) const
{
    if (historyRow < m_first || historyRow >= m_first + uint64_t(m_count))
        return -1;
    return int(historyRow - m_first);
}

void TableRowWindow::Follow(uint64_t total)
{
    m_total = total;
    m_count = int(std::min<uint64_t>(total, uint64_t(m_capacity)));
    m_first = total - uint64_t(m_count);
}

bool TableRowWindow::Reach(uint64_t top, int page)
{
    const uint64_t end = std::min<uint64_t>(top + uint64_t(std::max(page, 0)), m_total);
    top = std::min(top, m_total);
    const uint64_t margin = uint64_t(m_capacity / 4);
    const uint64_t last = m_first + uint64_t(m_count);
    // An edge needs no margin when the window already sits at that end of the history.
    const bool roomBefore = m_first == 0 || top >= m_first + margin;
    const bool roomAfter = last == m_total || end + margin <= last;
    const int count = int(std::min<uint64_t>(m_total, uint64_t(m_capacity)));
    if (roomBefore && roomAfter && count == m_count)
        return false;
    // Centre the rows asked for; at the ends of the history, the window stops there.
    const uint64_t centre = top + (end - top) / 2;
    const uint64_t half = uint64_t(count / 2);
    // For example, with capacity 1000, 5000 rows, top 4900 and page 50: the centre is 4925 and
    // first is min(4425, 4000) = 4000.
    const uint64_t first = std::min(centre > half ? centre - half : 0, m_total - uint64_t(count));
    const bool moved = first != m_first || count != m_count;
    m_first = first;
    m_count = count;
    return moved;
}

int TableRowWindow::DropOldest(uint64_t rows)
{
    rows = std::min(rows, m_total);
    m_total -= rows;
    if (m_first >= rows) {
        m_first -= rows;
        return 0;
    }
    // Rows dropped past m_first come off the window's start, at most all of its rows.
    const int gone = int(std::min<uint64_t>(rows - m_first, uint64_t(m_count)));
    m_first = 0;
    m_count -= gone;
    return gone;
}

void TableRowWindow::Clear()
{
    m_total = 0;
    m_first = 0;
    m_count = 0;
}
