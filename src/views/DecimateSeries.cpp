#include "DecimateSeries.h"

#include "SampleTimeline.h"
#include "SeriesHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A stretch of a series whose X values do not decrease: timeline indexes
// [first, last), series index = timeline index + offset.
struct Piece
{
    uint64_t first, last;
    int64_t offset;
};

template <class F> void forEachPiece(const SampleTimeline &timeline, const SeriesHistory &series, F f)
{
    for (const SeriesHistory::Stretch &s : series.stretches()) {
        const uint64_t t0 = s.timelineFirst, t1 = s.timelineFirst + (s.last - s.first);
        const int64_t offset = int64_t(s.first) - int64_t(t0);
        for (uint64_t t = t0; t < t1;) {
            const uint64_t end = std::min(timeline.runEnd(t), t1);
            f(Piece{t, end, offset});
            t = end;
        }
    }
}

} // namespace

bool SeriesXRange(const SampleTimeline &timeline, const SeriesHistory &series, double &lo, double &hi)
{
    bool any = false;
    for (const SeriesHistory::Stretch &s : series.stretches()) {
        uint32_t a, b;
        timeline.xRange(s.timelineFirst, s.timelineFirst + (s.last - s.first), a, b);
        lo = any ? std::min(lo, double(a)) : double(a);
        hi = any ? std::max(hi, double(b)) : double(b);
        any = true;
    }
    return any;
}

void DecimateSeries(const SampleTimeline &timeline, const SeriesHistory &series, double xLow,
                    double xHigh, int columns, std::vector<ScreenPoint> &out)
{
    columns = std::max(columns, 1);
    const size_t start = out.size();
    const double span = xHigh - xLow;
    const double aboveHigh = std::nextafter(xHigh, std::numeric_limits<double>::infinity());
    auto column = [&](double x) {
        return std::clamp(int(std::floor((x - xLow) / span * columns)), 0, columns - 1);
    };
    auto point = [&](uint64_t t, int64_t offset) {
        out.push_back({double(timeline.x(t)), series.value(uint64_t(int64_t(t) + offset))});
    };
    int pieces = 0;

    forEachPiece(timeline, series, [&](const Piece &p) {
        ++pieces;
        uint64_t a = timeline.lowerBound(p.first, p.last, xLow);
        uint64_t b = timeline.lowerBound(a, p.last, aboveHigh);
        // One neighbour beyond each edge carries the line to the border.
        if (a > p.first)
            --a;
        if (b < p.last)
            ++b;
        if (a >= b)
            return;
        if (b - a <= uint64_t(4) * columns) {
            for (uint64_t t = a; t < b; ++t)
                point(t, p.offset);
            return;
        }
        uint64_t i = a;
        const int c1 = column(timeline.x(b - 1));
        for (int c = column(timeline.x(a)); c <= c1 && i < b; ++c) {
            const uint64_t j = c == c1 ? b
                                       : timeline.lowerBound(i, b, xLow + span * double(c + 1) / columns);
            if (j - i <= 4) {
                for (uint64_t t = i; t < j; ++t)
                    point(t, p.offset);
            } else if (j > i) {
                const uint64_t si = uint64_t(int64_t(i) + p.offset);
                double lo, hi;
                series.valueRange(si, si + (j - i), lo, hi);
                const double firstY = series.value(si), lastY = series.value(si + (j - i) - 1);
                const double firstX = timeline.x(i), lastX = timeline.x(j - 1);
                const double midX = (firstX + lastX) / 2;
                out.push_back({firstX, firstY});
                if (firstY <= lastY) {
                    out.push_back({midX, lo});
                    out.push_back({midX, hi});
                } else {
                    out.push_back({midX, hi});
                    out.push_back({midX, lo});
                }
                out.push_back({lastX, lastY});
            }
            i = j;
        }
    });
    // Runs whose numbering restarted interleave: draw them in X order.
    if (pieces > 1)
        std::stable_sort(out.begin() + start, out.end(),
                         [](const ScreenPoint &l, const ScreenPoint &r) { return l.x < r.x; });
}
