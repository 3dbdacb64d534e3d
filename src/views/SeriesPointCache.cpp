/*
 * Keeps the screen points of one series that lies in a single stretch, within one run and fully in
 * view, and reads from the store only the points added since the last call. The cache is tied to a
 * series id and to the offset from series index to timeline index.
 */
#include "SeriesPointCache.h"

#include "FrameHistory.h"
#include "SeriesHistory.h"

void SeriesPointCache::release()
{
    // Swapping with an empty vector releases the capacity as well.
    std::vector<ScreenPoint>().swap(m_points);
    m_start = 0;
    m_id = 0;
}

bool SeriesPointCache::points(const FrameHistory &timeline, const SeriesHistory &series, uint64_t seriesId,
                              double xLow, double xHigh, uint64_t limit, std::vector<ScreenPoint> &out)
{
    const std::vector<SeriesHistory::Stretch> stretches = series.stretches();
    if (stretches.size() != 1 || stretches.front().last - stretches.front().first > limit) {
        release();
        return false;
    }
    const SeriesHistory::Stretch &s = stretches.front();
    const uint64_t t0 = s.timelineFirst, t1 = t0 + (s.last - s.first);
    if (timeline.runEnd(t0) < t1 || double(timeline.x(t0)) < xLow || double(timeline.x(t1 - 1)) > xHigh) {
        release(); // restarted numbering, or not in full view
        return false;
    }
    const int64_t offset = int64_t(t0) - int64_t(s.first);
    const uint64_t held = m_points.size() - m_start;
    // Start over for another series, another index mapping, a front that moved back, a series
    // shorter than what is held, or a front past the held points that would leave a gap.
    if (seriesId != m_id || offset != m_offset || s.first < m_first || s.last < m_first + held
        || s.first > m_first + held) {
        m_points.clear();
        m_start = 0;
        m_id = seriesId;
        m_offset = offset;
        m_first = s.first;
    } else if (s.first > m_first) {
        // The front moved forward: skip the dropped points instead of erasing them on every call.
        m_start += size_t(s.first - m_first);
        m_first = s.first;
    }
    // Compact once the dropped points outnumber the kept ones.
    if (m_start > 0 && m_start >= m_points.size() - m_start) {
        m_points.erase(m_points.begin(), m_points.begin() + ptrdiff_t(m_start));
        m_start = 0;
    }
    // Only the points past those held are read.
    for (uint64_t i = m_first + (m_points.size() - m_start); i < s.last; ++i)
        m_points.push_back({double(timeline.x(uint64_t(int64_t(i) + offset))), series.value(i)});
    out.insert(out.end(), m_points.begin() + ptrdiff_t(m_start), m_points.end());
    return true;
}
