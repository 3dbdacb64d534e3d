#include "AutoYRange.h"

#include <algorithm>

AutoYRange::Span AutoYRange::WithRoom(double lo, double hi)
{
    // Integer data: at least one count of room, so a flat line is not on the edge.
    const double room = std::max((hi - lo) * kRoom, 1.0);
    return {lo - room, hi + room};
}

void AutoYRange::Reset()
{
    m_has = false;
    m_narrowing = false;
}

bool AutoYRange::Update(double lo, double hi, int64_t nowMs)
{
    const Span want = WithRoom(lo, hi);
    if (!m_has) {
        m_has = true;
        m_shown = want;
        m_narrowing = false;
        return true;
    }
    const Span before = m_shown;
    // Widen at once, only as far as needed.
    m_shown.lower = std::min(m_shown.lower, want.lower);
    m_shown.upper = std::max(m_shown.upper, want.upper);

    const double slack = (m_shown.upper - m_shown.lower) * kNarrowShare;
    const bool fitsSmaller = want.lower > m_shown.lower + slack || want.upper < m_shown.upper - slack;
    if (!fitsSmaller) {
        m_narrowing = false;
    } else if (!m_narrowing) {
        m_narrowing = true;
        m_since = nowMs;
        m_needed = want;
    } else {
        m_needed.lower = std::min(m_needed.lower, want.lower);
        m_needed.upper = std::max(m_needed.upper, want.upper);
        if (nowMs - m_since >= kNarrowAfterMs) {
            m_shown = m_needed;
            m_narrowing = false;
        }
    }
    return !(m_shown == before);
}
