#pragma once

#include "DecimateSeries.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class FrameHistory;
class SeriesHistory;

// The drawing summary of one series, kept from repaint to repaint: the points
// fold into buckets of 2^k sample numbers (first, lowest, highest and last
// point of each), so that a repaint only folds in what arrived since the last
// one and then reads a few buckets per pixel column, however long the history.
// When the X range grows past twice the bucket width per column, neighbouring
// buckets merge; nothing is read twice from the history.
//
// It serves the common case: a series whose sample numbers never decrease, shown
// over its whole X range. Anything else is left to DecimateSeries.
class SeriesSummaryCache
{
public:
    // Appends the points for a chart showing [xLow, xHigh] over the given
    // number of pixel columns and returns true, or returns false (appending
    // nothing) when the series does not suit.
    bool points(const FrameHistory &timeline, const SeriesHistory &series, uint64_t seriesId,
                double xLow, double xHigh, int columns, std::vector<ScreenPoint> &out);

    // Buckets held, for tests, and their memory.
    size_t bucketCount() const { return m_buckets.size(); }
    size_t bytes() const { return m_buckets.capacity() * sizeof(Bucket); }

private:
    struct Bucket
    {
        uint64_t index; // sample number >> shift
        uint64_t count;
        ScreenPoint first, last;
        double lo, hi;
    };

    void reset(uint64_t seriesId, uint64_t seriesBegin, uint64_t timelineFirst, int shift);
    void coarsen();
    void fold(const Bucket &b);

    uint64_t m_id = 0;
    uint64_t m_seriesBegin = 0;
    uint64_t m_timelineFirst = 0;
    uint64_t m_done = 0; // series index up to which points are folded in
    int m_shift = -1;
    std::vector<Bucket> m_buckets;
};
