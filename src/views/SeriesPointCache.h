#pragma once

#include "DecimateSeries.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class FrameHistory;
class SeriesHistory;

// Every point of a short series, read from the store once and kept: a chart
// redraws a series of up to a few points per pixel column point by point, and
// early in a run (the compressed display's width stepping up every second or
// so) reading all of them out of the packed store again cost more than
// drawing them. New points are read when next asked for; points dropped at
// the front are dropped here too.
//
// It serves a series whose sample numbers never decrease, shown over its
// whole X range, with at most `limit` points; for anything else it returns
// false, appends nothing and lets its memory go.
class SeriesPointCache
{
public:
    bool points(const FrameHistory &timeline, const SeriesHistory &series, uint64_t seriesId, double xLow,
                double xHigh, uint64_t limit, std::vector<ScreenPoint> &out);

    size_t bytes() const { return m_points.capacity() * sizeof(ScreenPoint); }
    // Lets the points go (the series grew long).
    void release();

private:
    uint64_t m_id = 0;
    uint64_t m_first = 0;   // series index of m_points[m_start]
    int64_t m_offset = 0;   // timeline index minus series index
    size_t m_start = 0;     // points before it were dropped
    std::vector<ScreenPoint> m_points;
};
