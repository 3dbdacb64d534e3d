/*
 * Builds a decimated drawing of one series incrementally: each call folds the points added since
 * the last call into buckets 2^m_shift sample numbers wide, then emits up to four points per
 * bucket. A wider X range per column merges buckets pairwise through coarsen; a narrower one,
 * another series or a moved start rebuilds everything through reset.
 */
#include "SeriesSummaryCache.h"

#include "FrameHistory.h"
#include "SeriesHistory.h"

#include <algorithm>
#include <cmath>

void SeriesSummaryCache::reset(uint64_t seriesId, uint64_t seriesBegin, uint64_t timelineFirst, int shift)
{
    m_id = seriesId;
    m_seriesBegin = seriesBegin;
    m_timelineFirst = timelineFirst;
    m_done = seriesBegin;
    m_shift = shift;
    m_buckets.clear();
}

void SeriesSummaryCache::fold(const Bucket &b)
{
    if (!m_buckets.empty() && m_buckets.back().index == b.index) {
        Bucket &a = m_buckets.back();
        a.last = b.last;
        a.lo = std::min(a.lo, b.lo);
        a.hi = std::max(a.hi, b.hi);
        a.count += b.count;
    } else {
        m_buckets.push_back(b);
    }
}

void SeriesSummaryCache::coarsen()
{
    std::vector<Bucket> old;
    old.swap(m_buckets);
    m_buckets.reserve(old.size() / 2 + 1);
    ++m_shift;
    // Halving the index pairs neighbours: buckets 4 and 5 both become 2 and fold into one, and the
    // order holds because X never decreases.
    for (Bucket b : old) {
        b.index >>= 1;
        fold(b);
    }
}

bool SeriesSummaryCache::points(const FrameHistory &timeline, const SeriesHistory &series,
                                uint64_t seriesId, double xLow, double xHigh, int columns,
                                std::vector<ScreenPoint> &out)
{
    const std::vector<SeriesHistory::Stretch> stretches = series.stretches();
    if (stretches.size() != 1)
        return false;
    const SeriesHistory::Stretch &s = stretches.front();
    const uint64_t t0 = s.timelineFirst, t1 = t0 + (s.last - s.first);
    if (timeline.runEnd(t0) < t1)
        return false; // the numbering restarts within the series
    // Only the view of the whole series: then every bucket is on screen.
    if (double(timeline.x(t0)) < xLow || double(timeline.x(t1 - 1)) > xHigh)
        return false;

    // Buckets at least one pixel column wide, so 1 to 2 columns each.
    const double perColumn = (xHigh - xLow) / std::max(columns, 1);
    // Example: an X range of 10000 over 1000 columns is 10 per column; ceil(log2 10) = 4, so each
    // bucket is 16 wide, 1.6 columns.
    const int shift = perColumn <= 1 ? 0 : std::min(31, int(std::ceil(std::log2(perColumn))));
    // A smaller shift would need buckets split, which cannot be done, so the summary is rebuilt.
    if (seriesId != m_id || s.first != m_seriesBegin || t0 != m_timelineFirst || shift < m_shift)
        reset(seriesId, s.first, t0, shift);
    while (m_shift < shift)
        coarsen();

    // Fold in what arrived since the last time, one bucket at a time.
    uint64_t i = std::max(m_done, s.first);
    while (i < s.last) {
        const uint64_t t = t0 + (i - s.first);
        const uint64_t index = uint64_t(timeline.x(t)) >> m_shift;
        // Example: index 3 at shift 4 covers sample numbers below 64, where the next bucket
        // starts.
        const double boundary = std::ldexp(double(index + 1), m_shift);
        // A binary search is valid here because the series lies within one run, as checked above.
        const uint64_t tEnd = timeline.lowerBound(t, t1, boundary);
        const uint64_t j = s.first + (tEnd - t0);
        Bucket b{index, j - i, {double(timeline.x(t)), series.value(i)},
                 {double(timeline.x(tEnd - 1)), series.value(j - 1)}, 0, 0};
        series.valueRange(i, j, b.lo, b.hi);
        fold(b);
        i = j;
    }
    // Everything up to s.last is folded; the next call starts there.
    m_done = s.last;

    for (const Bucket &b : m_buckets) {
        out.push_back(b.first);
        // One point emits itself alone, two emit first and last, and more add the low and high at
        // the bucket's middle X.
        if (b.count > 2) {
            const double midX = (b.first.x + b.last.x) / 2;
            // A rising bucket draws its low before its high, a falling one the reverse.
            if (b.first.y <= b.last.y) {
                out.push_back({midX, b.lo});
                out.push_back({midX, b.hi});
            } else {
                out.push_back({midX, b.hi});
                out.push_back({midX, b.lo});
            }
        }
        if (b.count > 1)
            out.push_back(b.last);
    }
    return true;
}
