#pragma once

#include <cstdint>

// The automatic vertical range of one chart. It is told the lowest and highest
// value shown at each refresh and gives the range to show: that span with 5 %
// room either side. It widens at once, so a press is never clipped, but
// narrows only when the data have stayed clearly inside a smaller range for a
// whole second, and then to what that second needed; noise alone does not
// move the axis at every refresh.
class AutoYRange
{
public:
    static constexpr double kRoom = 0.05;
    static constexpr int64_t kNarrowAfterMs = 1000;
    // Narrowing waits until an end could move in by this share of the span.
    static constexpr double kNarrowShare = 0.1;

    struct Span
    {
        double lower = 0, upper = 0;
        bool operator==(const Span &) const = default;
    };

    // The data's lowest and highest value now (lo <= hi), at nowMs on a
    // steady clock. Returns true when the range to show changed.
    bool Update(double lo, double hi, int64_t nowMs);
    // Forgets the range; the next Update sets it afresh.
    void Reset();

    bool HasRange() const { return m_has; }
    Span Range() const { return m_shown; }
    // The span with room for data from lo to hi (never empty).
    static Span WithRoom(double lo, double hi);

private:
    bool m_has = false;
    Span m_shown;
    bool m_narrowing = false; // the data fit inside a smaller range since m_since
    int64_t m_since = 0;
    Span m_needed; // what the data needed since m_since
};
