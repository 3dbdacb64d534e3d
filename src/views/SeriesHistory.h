#pragma once

#include <cstdint>
#include <vector>

class FrameHistory;

// The points of one waveform series: which stored frames it shows, for one
// value kind and channel slot. The values stay in the FrameHistory; a series
// keeps only the stretches of frames it covers. A series normally receives
// every sample set from its creation on, so it has one stretch; a sample set
// that leaves it out starts another.
class SeriesHistory
{
public:
    // kind 0 base, 1 current, 2 difference (signed).
    SeriesHistory(const FrameHistory &frames, int kind, int slot) : m_frames(frames), m_kind(kind), m_slot(slot) {}

    // Appends the n points of frames [frame, frame + n).
    void append(int n, uint64_t frame);

    // Points are numbered from begin() to end(); removing the oldest moves begin().
    uint64_t begin() const { return m_begin; }
    uint64_t end() const { return m_end; }
    uint64_t count() const { return m_end - m_begin; }
    void removeFirst(uint64_t k);
    // Removes the points of frames before `frame`.
    void dropFramesBefore(uint64_t frame);

    double value(uint64_t i) const;
    void valueRange(uint64_t first, uint64_t last, double &lo, double &hi) const;

    // One stretch: points [first, last) lie at frames from timelineFirst on.
    struct Stretch
    {
        uint64_t first, last, timelineFirst;
    };
    // The stretches of the points held, in order.
    std::vector<Stretch> stretches() const;
    // Frame of the oldest point held (timelineEnd when empty).
    uint64_t firstTimelineIndex(uint64_t timelineEnd) const;

    uint64_t bytes() const { return m_stretchStarts.capacity() * sizeof(StretchStart) + sizeof(*this); }

private:
    struct StretchStart
    {
        uint64_t first, timelineFirst;
    };
    uint64_t frameOf(uint64_t i) const;

    const FrameHistory &m_frames;
    int m_kind, m_slot;
    uint64_t m_begin = 0, m_end = 0;
    std::vector<StretchStart> m_stretchStarts;
};
