/*
 * Maps a series' point indexes onto FrameHistory frames through stretches, each a run of points at
 * consecutive frames. append extends the last stretch when the new frames follow on and otherwise
 * opens one; removal moves m_begin and trims the stretch starts, keeping the one that holds
 * m_begin. Values and per-range minima and maxima are read from the FrameHistory at the frame that
 * each point maps to.
 */
#include "SeriesHistory.h"

#include "FrameHistory.h"

#include <algorithm>

void SeriesHistory::append(int n, uint64_t frame)
{
    if (n <= 0)
        return;
    bool continues = false;
    if (!m_stretchStarts.empty()) {
        const StretchStart &last = m_stretchStarts.back();
        // Example: a last stretch {first 0, frame 10} with m_end 5 expects frame 15 next;
        // append(3, 15) continues it, append(3, 20) opens {5, 20}.
        continues = last.timelineFirst + (m_end - last.first) == frame;
    }
    if (!continues)
        m_stretchStarts.push_back({m_end, frame});
    m_end += uint64_t(n);
}

void SeriesHistory::removeFirst(uint64_t k)
{
    // Clamped, so removing more points than are held just empties the series.
    m_begin = std::min(m_end, m_begin + k);
    // Keep the stretch that holds the new first point.
    size_t keep = 0;
    // keep stops at the last stretch starting at or before m_begin; the earlier ones hold no
    // points any more.
    while (keep + 1 < m_stretchStarts.size() && m_stretchStarts[keep + 1].first <= m_begin)
        ++keep;
    m_stretchStarts.erase(m_stretchStarts.begin(), m_stretchStarts.begin() + ptrdiff_t(keep));
}

void SeriesHistory::dropFramesBefore(uint64_t frame)
{
    // Frames grow with the points, so the points to drop come first.
    uint64_t gone = m_begin;
    for (const Stretch &s : stretches()) {
        const uint64_t frameEnd = s.timelineFirst + (s.last - s.first);
        if (frameEnd <= frame) {
            gone = s.last;
            continue;
        }
        // Partly before: e.g. a stretch from point 100 at frame 40 with `frame` 45 drops points up
        // to 105.
        if (s.timelineFirst < frame)
            gone = s.first + (frame - s.timelineFirst);
        break;
    }
    removeFirst(gone - m_begin);
}

uint64_t SeriesHistory::frameOf(uint64_t i) const
{
    // upper_bound finds the first stretch starting after i, so the one before it holds i; i must
    // not lie before the first stretch start.
    auto it = std::upper_bound(m_stretchStarts.begin(), m_stretchStarts.end(), i,
                               [](uint64_t point, const StretchStart &s) { return point < s.first; });
    --it;
    return it->timelineFirst + (i - it->first);
}

double SeriesHistory::value(uint64_t i) const
{
    return double(m_frames.Value(frameOf(i), m_kind, m_slot));
}

void SeriesHistory::valueRange(uint64_t first, uint64_t last, double &lo, double &hi) const
{
    bool any = false;
    int a = 0, b = 0;
    // Called per pixel column: no allocation here.
    auto it = std::upper_bound(m_stretchStarts.begin(), m_stretchStarts.end(), first,
                               [](uint64_t point, const StretchStart &s) { return point < s.first; });
    // Step back to the stretch that may hold `first`; only its part from `first` on is read.
    if (it != m_stretchStarts.begin())
        --it;
    for (; it != m_stretchStarts.end() && it->first < last; ++it) {
        const uint64_t stretchEnd = it + 1 != m_stretchStarts.end() ? (it + 1)->first : m_end;
        const uint64_t f = std::max(first, it->first), l = std::min(last, stretchEnd);
        if (f >= l)
            continue;
        int sLo, sHi;
        m_frames.MinMax(it->timelineFirst + (f - it->first), it->timelineFirst + (l - it->first), m_kind, m_slot,
                        sLo, sHi);
        a = any ? std::min(a, sLo) : sLo;
        b = any ? std::max(b, sHi) : sHi;
        any = true;
    }
    // With no stretch overlapping the range, both come out 0.
    lo = a;
    hi = b;
}

std::vector<SeriesHistory::Stretch> SeriesHistory::stretches() const
{
    std::vector<Stretch> result;
    for (size_t i = 0; i < m_stretchStarts.size(); ++i) {
        const StretchStart &s = m_stretchStarts[i];
        const uint64_t last = i + 1 < m_stretchStarts.size() ? m_stretchStarts[i + 1].first : m_end;
        // The first kept stretch may start before m_begin, so it is clipped to it here.
        const uint64_t first = std::max(s.first, m_begin);
        if (first < last)
            result.push_back({first, last, s.timelineFirst + (first - s.first)});
    }
    return result;
}

uint64_t SeriesHistory::firstTimelineIndex(uint64_t timelineEnd) const
{
    return m_begin < m_end ? frameOf(m_begin) : timelineEnd;
}
