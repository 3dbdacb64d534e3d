#include "DecimateSeries.h"

#include "FrameHistory.h"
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

template <class F> void forEachPiece(const FrameHistory &timeline, const SeriesHistory &series, F f)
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

// What one pixel column has seen: the first few points as they are, and
// beyond that only the summary.
struct Column
{
    uint64_t count = 0;
    bool singles = true; // every point came on its own, so few[] holds them all
    double lo = 0, hi = 0;
    ScreenPoint first{}, last{};
    ScreenPoint few[4];

    void add(const ScreenPoint &p) { add(p, p, p.y, p.y, 1); }
    void add(const ScreenPoint &f, const ScreenPoint &l, double low, double high, uint64_t n)
    {
        if (count == 0) {
            first = f;
            last = l;
            lo = low;
            hi = high;
        } else {
            if (f.x < first.x)
                first = f;
            if (l.x >= last.x)
                last = l;
            lo = std::min(lo, low);
            hi = std::max(hi, high);
        }
        if (n > 1)
            singles = false;
        else if (count < 4)
            few[count] = f;
        count += n;
    }
};

} // namespace

bool SeriesXRange(const FrameHistory &timeline, const SeriesHistory &series, double &lo, double &hi)
{
    // Within a piece the numbers do not decrease: its ends are its extremes.
    bool any = false;
    forEachPiece(timeline, series, [&](const Piece &p) {
        const double a = timeline.x(p.first), b = timeline.x(p.last - 1);
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    });
    return any;
}

void DecimateSeries(const FrameHistory &timeline, const SeriesHistory &series, double xLow,
                    double xHigh, int columns, std::vector<ScreenPoint> &out)
{
    columns = std::max(columns, 1);
    const double span = xHigh - xLow;
    const double aboveHigh = std::nextafter(xHigh, std::numeric_limits<double>::infinity());
    const uint64_t few = uint64_t(4) * uint64_t(columns);
    auto columnOf = [&](double x) {
        return std::clamp(int(std::floor((x - xLow) / span * columns)), 0, columns - 1);
    };
    auto pointAt = [&](uint64_t t, int64_t offset) {
        return ScreenPoint{double(timeline.x(t)), series.value(uint64_t(int64_t(t) + offset))};
    };

    // The part of each piece that is in view, with one neighbour beyond each
    // edge so that the line runs on to the border.
    std::vector<Piece> inView;
    uint64_t total = 0;
    forEachPiece(timeline, series, [&](const Piece &p) {
        uint64_t a = timeline.lowerBound(p.first, p.last, xLow);
        uint64_t b = timeline.lowerBound(a, p.last, aboveHigh);
        if (a > p.first)
            --a;
        if (b < p.last)
            ++b;
        if (a < b) {
            inView.push_back({a, b, p.offset});
            total += b - a;
        }
    });

    const size_t start = out.size();
    if (total <= few) {
        // Few enough to draw every point; restarted numbering interleaves runs.
        for (const Piece &p : inView)
            for (uint64_t t = p.first; t < p.last; ++t)
                out.push_back(pointAt(t, p.offset));
        if (inView.size() > 1)
            std::stable_sort(out.begin() + start, out.end(),
                             [](const ScreenPoint &l, const ScreenPoint &r) { return l.x < r.x; });
        return;
    }

    thread_local std::vector<Column> grid;
    grid.assign(size_t(columns), Column{});
    for (const Piece &p : inView) {
        const int c0 = columnOf(timeline.x(p.first)), c1 = columnOf(timeline.x(p.last - 1));
        if (p.last - p.first <= uint64_t(4) * uint64_t(c1 - c0 + 1)) {
            for (uint64_t t = p.first; t < p.last; ++t) {
                const ScreenPoint q = pointAt(t, p.offset);
                grid[size_t(columnOf(q.x))].add(q);
            }
            continue;
        }
        uint64_t i = p.first;
        for (int c = c0; c <= c1 && i < p.last; ++c) {
            const uint64_t j = c == c1 ? p.last
                                       : timeline.lowerBound(i, p.last, xLow + span * double(c + 1) / columns);
            if (j == i)
                continue;
            Column &col = grid[size_t(c)];
            if (j - i == 1) {
                col.add(pointAt(i, p.offset));
            } else {
                const uint64_t si = uint64_t(int64_t(i) + p.offset);
                double lo, hi;
                series.valueRange(si, si + (j - i), lo, hi);
                col.add(pointAt(i, p.offset), pointAt(j - 1, p.offset), lo, hi, j - i);
            }
            i = j;
        }
    }

    for (Column &col : grid) {
        if (col.count == 0)
            continue;
        if (col.count <= 4 && col.singles) {
            std::stable_sort(col.few, col.few + col.count,
                             [](const ScreenPoint &l, const ScreenPoint &r) { return l.x < r.x; });
            out.insert(out.end(), col.few, col.few + col.count);
            continue;
        }
        const double midX = (col.first.x + col.last.x) / 2;
        out.push_back(col.first);
        // A rising column draws its low before its high, a falling one the reverse.
        if (col.first.y <= col.last.y) {
            out.push_back({midX, col.lo});
            out.push_back({midX, col.hi});
        } else {
            out.push_back({midX, col.hi});
            out.push_back({midX, col.lo});
        }
        out.push_back(col.last);
    }
}
