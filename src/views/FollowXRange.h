#pragma once

// The X range a chart shows while it follows the data (the user holds no
// range), chosen so that the picture can be kept from one refresh to the next:
//  - compressed display: from the first point on, with a column width taken
//    from a fixed ladder (steps of 2^(1/8), about 9 %): the newest point lies
//    in the last 9 % of the chart, new points are added on the right, and
//    the old columns are drawn again only when the width steps up;
//  - scrolling display: the data's span plus one column, starting on a
//    multiple of the column width, so that a new point moves the picture by
//    whole columns.
// [dataLow, dataHigh] is where the points lie (dataHigh > dataLow), columns
// the chart's width in pixels.
struct FollowedXRange
{
    double lower, upper;
};
FollowedXRange FollowXRange(double dataLow, double dataHigh, int columns, bool scrolling);
