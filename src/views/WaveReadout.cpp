/*
 * Finds the stored point under the cursor and turns it into text. NearestPoint cuts the search
 * down to the X window within reach of the cursor and asks VisiblePieces for each series'
 * stretches there. It keeps the one point of least screen distance over all series. SampleText and
 * ReadoutText format that result, adding seconds and the rate only when they are given a
 * SampleTime whose rate is known.
 */
#include "WaveReadout.h"

#include "FrameHistory.h"
#include "SampleTime.h"
#include "SeriesHistory.h"
#include "VisibleSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Beyond this many points within reach a series is judged by its span of values.
constexpr uint64_t kPointsToScan = 64;
} // namespace

Readout NearestPoint(const FrameHistory &timeline, const std::vector<ReadoutSeries> &series, double x, double y,
                     double xLow, double xHigh, double pixelsPerX, double pixelsPerY, double reach)
{
    Readout best;
    double bestDistance = std::numeric_limits<double>::infinity();
    // A zero or negative scale would make reachX infinite or negative, so the empty Readout (found
    // false) is returned.
    if (pixelsPerX <= 0 || pixelsPerY <= 0)
        return best;
    const double reachX = reach / pixelsPerX;
    // Example: reach 8 and pixelsPerX 2 give reachX 4, so a cursor at x 100 on an axis of [0, 102]
    // searches [96, 102]. A cursor more than reachX outside the axis makes from greater than to.
    const double from = std::max(xLow, x - reachX), to = std::min(xHigh, x + reachX);
    if (from > to)
        return best;
    std::vector<VisiblePiece> pieces;
    for (size_t s = 0; s < series.size(); ++s) {
        const SeriesHistory &history = *series[s].history;
        pieces.clear();
        VisiblePieces(timeline, history, from, to, pieces);
        for (const VisiblePiece &p : pieces) {
            // Maps a timeline index to the series' own point index within this piece.
            auto pointOf = [&](uint64_t t) { return uint64_t(int64_t(t) + p.pointOffset); };
            auto consider = [&](uint64_t t, double distance) {
                // The test is strictly less, so on a tie the earlier series and the earlier point
                // keep the readout.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = {true, int(s), series[s].kind, series[s].channel, timeline.x(t),
                            int(history.value(pointOf(t)))};
                }
            };
            auto pixelDistance = [&](double px, double py) {
                return std::hypot((px - x) * pixelsPerX, (py - y) * pixelsPerY);
            };
            // Up to 64 points are each measured at their own value, so their Y distance counts.
            if (p.last - p.first <= kPointsToScan) {
                for (uint64_t t = p.first; t < p.last; ++t)
                    consider(t, pixelDistance(timeline.x(t), history.value(pointOf(t))));
                continue;
            }
            // Many points: the one nearest in X, at the distance of the span they cover.
            uint64_t t = timeline.lowerBound(p.first, p.last, x);
            // Steps back to the previous point when the cursor is nearer to it than to the point
            // at or after x, or when every point of the piece lies left of the cursor.
            if (t == p.last || (t > p.first && x - timeline.x(t - 1) < timeline.x(t) - x))
                t = std::max(p.first, t == p.last ? p.last - 1 : t - 1);
            double lo, hi;
            history.valueRange(pointOf(p.first), pointOf(p.first) + (p.last - p.first), lo, hi);
            // Clamping y into the piece's value span makes the Y distance zero whenever the cursor
            // lies inside that span.
            consider(t, pixelDistance(timeline.x(t), std::clamp(y, lo, hi)));
        }
    }
    return best;
}

QString SampleText(uint32_t sample, const SampleTime *time)
{
    QString text = QStringLiteral("样本 %1").arg(sample);
    if (time && time->Known())
        text += QStringLiteral("（%1）").arg(time->SecondsText(sample));
    return text;
}

QString ReadoutText(const Readout &readout, const SampleTime *time)
{
    if (!readout.found)
        return {};
    QString text = QStringLiteral("%1 %2  %3  值 %4")
                       .arg(ChannelName(readout.channel), ValueKindName(readout.kind),
                            SampleText(readout.sample, time), QString::number(readout.value));
    if (time && time->Known())
        text += QStringLiteral("  （%1）").arg(time->RateText());
    return text;
}
