#pragma once

#include <cstdint>
#include <vector>

// A set of rows of a long history, as sorted, separate ranges [begin, end):
// the table's selected rows, which the list itself can only hold for the rows
// it shows at a time.
class RowRangeSet
{
public:
    struct Range
    {
        uint64_t begin, end;
        bool operator==(const Range &) const = default;
    };

    // Makes the rows in [begin, end) exactly those of `ranges` there; rows
    // outside stay as they were.
    void Replace(uint64_t begin, uint64_t end, std::vector<Range> ranges);
    // The parts of the set inside [begin, end).
    std::vector<Range> Within(uint64_t begin, uint64_t end) const;
    bool Contains(uint64_t row) const;
    // The oldest `rows` rows left the history: the others move up by as many.
    void DropOldest(uint64_t rows);
    void Clear() { m_ranges.clear(); }
    bool empty() const { return m_ranges.empty(); }
    const std::vector<Range> &ranges() const { return m_ranges; }

private:
    std::vector<Range> m_ranges;
};
