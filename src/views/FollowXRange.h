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

// FollowXRange from one refresh to the next. In the compressed display each
// width step redraws the whole chart; early in a run, when the history
// doubles every few seconds, steps of one rung would come several times a
// second, and at a large size their redraws alone would take more than the
// drawing may. So a step goes as many rungs ahead as the data's growth since
// the last step asks for, for the next step to come no sooner than the last
// full redraw's CPU time over kStepShare (every rung only once the steps are
// that far apart anyway). The chart stays at least half filled. The range is
// FollowXRange's whenever the next rung leaves a redraw that much time, and
// a range ahead of it is chosen again once that time has passed (the view
// asks again then, so that a chart whose data stopped growing fills up).
class XRangeFollower
{
public:
    // Width steps may take this share of a core.
    static constexpr double kStepShare = 0.015;

    // CPU seconds of the last refresh that redrew the chart entirely.
    void SetFullRedrawCpu(double seconds) { m_fullRedrawCpu = seconds; }
    // The range to show now (seconds on any steady clock).
    FollowedXRange Next(double dataLow, double dataHigh, int columns, bool scrolling, double nowSeconds);
    // Whether the range is ahead of the plain ladder's, and how long after its
    // step it is chosen again.
    bool Ahead() const { return m_valid && m_ahead; }
    double SettleSeconds() const { return m_fullRedrawCpu / kStepShare; }

private:
    bool m_valid = false;
    FollowedXRange m_range{0, 0};
    double m_low = 0;      // data low of the current range
    double m_stepHigh = 0; // data high when the current range was chosen
    double m_stepTime = 0; // and when
    int m_columns = 0;
    bool m_ahead = false;
    double m_fullRedrawCpu = 0;
};
