/*
 * Keeps a set of rows as sorted, separate half-open ranges, rebuilding the whole vector on each
 * edit. Replace cuts the old ranges at the edited span, adds the new ranges clipped to it, then
 * sorts and merges. Within and Contains rely on that sorted, merged order to find overlaps by
 * binary search.
 */
#include "RowRangeSet.h"

#include <algorithm>

void RowRangeSet::Replace(uint64_t begin, uint64_t end, std::vector<Range> ranges)
{
    std::vector<Range> kept;
    kept.reserve(m_ranges.size() + ranges.size() + 1);
    for (const Range &r : m_ranges) {
        // A range that straddles the span can leave two pieces: [2,10) edited over [4,6) keeps
        // [2,4) and [6,10).
        if (r.begin < begin)
            kept.push_back({r.begin, std::min(r.end, begin)});
        if (r.end > end)
            kept.push_back({std::max(r.begin, end), r.end});
    }
    for (const Range &r : ranges) {
        const Range inside{std::max(r.begin, begin), std::min(r.end, end)};
        if (inside.begin < inside.end)
            kept.push_back(inside);
    }
    // Only begins are compared; the merge below folds any overlap, so the order of equal begins
    // does not matter.
    std::sort(kept.begin(), kept.end(), [](const Range &a, const Range &b) { return a.begin < b.begin; });
    m_ranges.clear();
    for (const Range &r : kept) {
        // The test uses <=, so ranges that merely touch also merge: [2,4) and [4,6) become [2,6),
        // which keeps the ranges separate for Within.
        if (!m_ranges.empty() && r.begin <= m_ranges.back().end)
            m_ranges.back().end = std::max(m_ranges.back().end, r.end);
        else
            m_ranges.push_back(r);
    }
}

std::vector<RowRangeSet::Range> RowRangeSet::Within(uint64_t begin, uint64_t end) const
{
    std::vector<Range> inside;
    // Finds the first range whose end lies past begin; every range before it ends at or before
    // begin and cannot overlap.
    auto at = std::upper_bound(m_ranges.begin(), m_ranges.end(), begin,
                               [](uint64_t row, const Range &r) { return row < r.end; });
    for (; at != m_ranges.end() && at->begin < end; ++at)
        inside.push_back({std::max(at->begin, begin), std::min(at->end, end)});
    return inside;
}

bool RowRangeSet::Contains(uint64_t row) const
{
    return !Within(row, row + 1).empty();
}

void RowRangeSet::DropOldest(uint64_t rows)
{
    std::vector<Range> moved;
    for (const Range &r : m_ranges)
        if (r.end > rows)
            moved.push_back({std::max(r.begin, rows) - rows, r.end - rows});
    m_ranges = std::move(moved);
}
