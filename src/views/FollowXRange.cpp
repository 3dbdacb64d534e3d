#include "FollowXRange.h"

#include <algorithm>
#include <cmath>

FollowedXRange FollowXRange(double dataLow, double dataHigh, int columns, bool scrolling)
{
    const int n = std::max(columns, 2);
    const double span = std::max(dataHigh - dataLow, 1e-9);
    if (scrolling) {
        const double width = span / double(n - 1);
        const double lower = std::floor(dataLow / width) * width;
        return {lower, lower + width * n};
    }
    // The smallest step of the ladder that fits the span; exact powers of two
    // every 8 steps, so the same span always gives the same width.
    double step = std::ceil(std::log2(span / n) * 8.0 - 1e-9);
    double width = std::exp2(step / 8.0);
    if (width * n < span) // rounding of log2
        width = std::exp2((step + 1) / 8.0);
    return {dataLow, dataLow + width * n};
}

FollowedXRange XRangeFollower::Next(double dataLow, double dataHigh, int columns, bool scrolling, double nowSeconds)
{
    if (scrolling) {
        m_valid = false;
        return FollowXRange(dataLow, dataHigh, columns, true);
    }
    const bool same = m_valid && dataLow == m_low && columns == m_columns && dataHigh >= m_stepHigh;
    // Held while the data fits (and has not shrunk to a corner of it); a
    // range ahead of the plain ladder only until a redraw is affordable again,
    // so that the chart fills up again once the growth slows or stops.
    if (same && dataHigh <= m_range.upper && 4 * (dataHigh - dataLow) >= m_range.upper - dataLow
        && !(m_ahead && nowSeconds - m_stepTime >= SettleSeconds()))
        return m_range;
    m_range = FollowXRange(dataLow, dataHigh, columns, false);
    m_ahead = false;
    if (same && nowSeconds > m_stepTime && m_fullRedrawCpu > 0) {
        // One rung would be used up sooner than a redraw may come: go further.
        const double growthPerSecond = (dataHigh - m_stepHigh) / (nowSeconds - m_stepTime);
        const double ahead = growthPerSecond * m_fullRedrawCpu / kStepShare;
        if (m_range.upper - dataHigh < ahead) {
            m_range = FollowXRange(dataLow, dataHigh + std::min(ahead, dataHigh - dataLow), columns, false);
            m_ahead = true;
        }
    }
    m_valid = true;
    m_low = dataLow;
    m_stepHigh = dataHigh;
    m_stepTime = nowSeconds;
    m_columns = columns;
    return m_range;
}
