/*
 * Finds which frames of a series fall within a visible X range, and the value extent over them.
 * VisiblePieces turns the series' stretches into frame ranges, each carrying the offset from frame
 * to point index. VisibleValueRange folds the per-piece extents together. VisibleExtentCache
 * avoids rereading a single growing piece by reading only its new frames. ChannelName and
 * ValueKindName give display names.
 */
#include "VisibleSeries.h"

#include "FrameHistory.h"
#include "SeriesHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

void VisiblePieces(const FrameHistory &timeline, const SeriesHistory &series, double xLow, double xHigh,
                   std::vector<VisiblePiece> &out)
{
    // Makes xHigh inclusive: a lower bound of the next double up finds the first frame with x >
    // xHigh.
    const double aboveHigh = std::nextafter(xHigh, std::numeric_limits<double>::infinity());
    for (const SeriesHistory::Stretch &s : series.stretches()) {
        // A stretch maps its points first..last onto frames starting at timelineFirst.
        const uint64_t t0 = s.timelineFirst, t1 = s.timelineFirst + (s.last - s.first);
        const int64_t offset = int64_t(s.first) - int64_t(t0);
        for (uint64_t t = t0; t < t1;) {
            // Searches one run at a time, ending at the run's end or the stretch's end, whichever
            // comes first.
            const uint64_t end = std::min(timeline.runEnd(t), t1);
            const uint64_t a = timeline.lowerBound(t, end, xLow);
            const uint64_t b = timeline.lowerBound(a, end, aboveHigh);
            if (a < b)
                out.push_back({a, b, offset});
            t = end;
        }
    }
}

bool VisibleValueRange(const FrameHistory &timeline, const SeriesHistory &series, double xLow, double xHigh,
                       double &lo, double &hi)
{
    // The buffer is reused across calls on the same thread.
    thread_local std::vector<VisiblePiece> pieces;
    pieces.clear();
    VisiblePieces(timeline, series, xLow, xHigh, pieces);
    bool any = false;
    for (const VisiblePiece &p : pieces) {
        double a, b;
        const uint64_t first = uint64_t(int64_t(p.first) + p.pointOffset);
        series.valueRange(first, first + (p.last - p.first), a, b);
        // The first piece sets lo and hi. With no pieces, both are left untouched and the result
        // is false.
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    return any;
}

bool VisibleExtentCache::Range(const FrameHistory &timeline, const SeriesHistory &series, uint64_t seriesId,
                               double xLow, double xHigh, double &lo, double &hi)
{
    thread_local std::vector<VisiblePiece> pieces;
    pieces.clear();
    VisiblePieces(timeline, series, xLow, xHigh, pieces);
    // Only a single piece is cached; any other count invalidates the cache.
    if (pieces.size() != 1) {
        // A restarted numbering: rare, read as it is.
        m_valid = false;
        return VisibleValueRange(timeline, series, xLow, xHigh, lo, hi);
    }
    const VisiblePiece &p = pieces.front();
    auto read = [&](uint64_t from, uint64_t to, double &a, double &b) {
        const uint64_t point = uint64_t(int64_t(from) + p.pointOffset);
        series.valueRange(point, point + (to - from), a, b);
    };
    // Stored values never change, so frames read before keep their extent.
    if (m_valid && m_id == seriesId && m_first == p.first && m_offset == p.pointOffset && m_last <= p.last) {
        if (m_last < p.last) {
            double a, b;
            read(m_last, p.last, a, b);
            m_lo = std::min(m_lo, a);
            m_hi = std::max(m_hi, b);
            m_last = p.last;
        }
    } else {
        read(p.first, p.last, m_lo, m_hi);
        m_valid = true;
        m_id = seriesId;
        m_first = p.first;
        m_last = p.last;
        m_offset = p.pointOffset;
    }
    lo = m_lo;
    hi = m_hi;
    return true;
}

QString ChannelName(int channel)
{
    // Pads to two digits: 3 gives "TK03".
    return QStringLiteral("TK%1").arg(channel, 2, 10, QLatin1Char('0'));
}

QString ValueKindName(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("基值");
    case 1:
        return QStringLiteral("当前值");
    // Any kind other than 0 or 1 is named as a difference.
    default:
        return QStringLiteral("差值");
    }
}
