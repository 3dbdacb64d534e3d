#pragma once

#include <vector>

class FrameHistory;
class SeriesHistory;

struct ScreenPoint
{
    double x, y;
};

// The smallest and largest X of a series' points; false when it has none.
bool SeriesXRange(const FrameHistory &timeline, const SeriesHistory &series, double &lo, double &hi);

// The points a chart needs to draw a series whose X axis shows [xLow, xHigh]
// (xLow < xHigh) over the given number of pixel columns, in X order. Where a
// column holds more than a few points it gets the first, the lowest, the
// highest and the last of them, so no peak is lost. The nearest point outside
// the range on each side is kept so that the line runs on to the edge.
// Appends to out.
void DecimateSeries(const FrameHistory &timeline, const SeriesHistory &series, double xLow,
                    double xHigh, int columns, std::vector<ScreenPoint> &out);
