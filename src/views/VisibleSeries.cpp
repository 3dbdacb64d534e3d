#include "VisibleSeries.h"

#include "FrameHistory.h"
#include "SeriesHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

void VisiblePieces(const FrameHistory &timeline, const SeriesHistory &series, double xLow, double xHigh,
                   std::vector<VisiblePiece> &out)
{
    const double aboveHigh = std::nextafter(xHigh, std::numeric_limits<double>::infinity());
    for (const SeriesHistory::Stretch &s : series.stretches()) {
        const uint64_t t0 = s.timelineFirst, t1 = s.timelineFirst + (s.last - s.first);
        const int64_t offset = int64_t(s.first) - int64_t(t0);
        for (uint64_t t = t0; t < t1;) {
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
    thread_local std::vector<VisiblePiece> pieces;
    pieces.clear();
    VisiblePieces(timeline, series, xLow, xHigh, pieces);
    bool any = false;
    for (const VisiblePiece &p : pieces) {
        double a, b;
        const uint64_t first = uint64_t(int64_t(p.first) + p.pointOffset);
        series.valueRange(first, first + (p.last - p.first), a, b);
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    return any;
}

QString ChannelName(int channel)
{
    return QStringLiteral("TK%1").arg(channel, 2, 10, QLatin1Char('0'));
}

QString ValueKindName(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("基值");
    case 1:
        return QStringLiteral("当前值");
    default:
        return QStringLiteral("差值");
    }
}
