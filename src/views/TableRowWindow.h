#pragma once

#include <cstdint>

// Which rows of a long history the table's list holds at a time: at most
// `capacity` consecutive rows, from first() on. A list keeps bookkeeping for
// every row it holds (its row header recounts all row positions after rows are
// added), so it holds only this window, which moves to wherever the user looks
// and stays clear of its own ends by a quarter of its capacity so that a page
// or a few lines of scrolling rarely move it.
class TableRowWindow
{
public:
    explicit TableRowWindow(int capacity);

    int capacity() const { return m_capacity; }
    uint64_t first() const { return m_first; }
    int count() const { return m_count; }
    // Rows in the history, held or not.
    uint64_t total() const { return m_total; }
    // The history row that a row of the window stands for, and back (-1 outside).
    uint64_t historyRow(int row) const { return m_first + uint64_t(row); }
    int windowRow(uint64_t historyRow) const;

    // The history now has `total` rows; the window ends at the newest.
    void Follow(uint64_t total);
    // Moves the window so that rows top .. top + page - 1 lie inside it with
    // room on both sides (less at the ends of the history); false when they
    // already did and nothing moved.
    bool Reach(uint64_t top, int page);
    // The oldest `rows` rows left the history. The rest keep their rows in the
    // window; returns how many rows at the window's start went with them.
    int DropOldest(uint64_t rows);
    void Clear();

private:
    int m_capacity;
    uint64_t m_total = 0;
    uint64_t m_first = 0;
    int m_count = 0;
};
