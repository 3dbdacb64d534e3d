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
