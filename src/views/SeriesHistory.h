#pragma once

#include "ChunkedMinMax.h"

#include <cstdint>
#include <vector>

// The points of one waveform series: 16-bit values in chunks with their min/max
// summary, and the stretches of the shared timeline they belong to. A series
// normally receives every sample set from its creation on, so it has one stretch;
// a sample set that leaves it out starts another.
class SeriesHistory
{
public:
    // Difference values are signed; base and current values are not.
    explicit SeriesHistory(bool signedValues) : m_signed(signedValues) {}

    // Appends n values whose X values start at the given timeline index.
    void append(const uint16_t *values, int n, uint64_t timelineIndex);
    void append(const int16_t *values, int n, uint64_t timelineIndex);

    // Points are numbered from begin() to end(); removing the oldest moves begin().
    uint64_t begin() const { return m_values.begin(); }
    uint64_t end() const { return m_values.end(); }
    uint64_t count() const { return m_values.size(); }
    void removeFirst(uint64_t k);

    double value(uint64_t i) const { return decode(m_values.at(i)); }
    void valueRange(uint64_t first, uint64_t last, double &lo, double &hi) const;

    // One stretch: points [first, last) lie at timeline indexes from timelineFirst on.
    struct Stretch
    {
        uint64_t first, last, timelineFirst;
    };
    // The stretches of the points held, in order.
    std::vector<Stretch> stretches() const;
    // Timeline index of the oldest point held (end of the timeline when empty).
    uint64_t firstTimelineIndex(uint64_t timelineEnd) const;

    uint64_t bytes() const
    {
        return m_values.bytes() + m_stretchStarts.capacity() * sizeof(StretchStart) + sizeof(*this);
    }

private:
    struct StretchStart
    {
        uint64_t first, timelineFirst;
    };

    uint16_t encode(int16_t v) const { return uint16_t(v) ^ 0x8000u; }
    double decode(uint16_t v) const { return m_signed ? double(int(v) - 32768) : double(v); }
    void noteStretch(uint64_t timelineIndex);

    bool m_signed;
    ChunkedMinMax<uint16_t> m_values;
    std::vector<StretchStart> m_stretchStarts;
};
