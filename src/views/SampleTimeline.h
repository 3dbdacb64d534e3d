#pragma once

#include "ChunkedMinMax.h"

#include <cstdint>
#include <vector>

// The X values (sample numbers) of a waveform view, shared by all its series:
// every series that exists receives the same sample numbers, so they are kept
// once. The numbers split into runs in which they never decrease; a new run
// starts wherever a number is smaller than the one before (a replayed file whose
// numbering restarts, for example).
class SampleTimeline
{
public:
    uint64_t begin() const { return m_x.begin(); }
    uint64_t end() const { return m_x.end(); }
    uint32_t x(uint64_t i) const { return m_x.at(i); }

    void append(const uint32_t *sampleNumbers, int n);

    // One past the end of the run holding index i.
    uint64_t runEnd(uint64_t i) const;
    int runCount() const { return int(m_runStarts.size()); }

    // First index in [first, last) whose X is at least x (last when none); the
    // range must lie within one run.
    uint64_t lowerBound(uint64_t first, uint64_t last, double x) const;

    // Forgets the indexes before i once no series needs them.
    void dropBefore(uint64_t i);
    void clear();

    uint64_t bytes() const { return m_x.bytes() + m_runStarts.capacity() * sizeof(uint64_t); }

private:
    ChunkedMinMax<uint32_t> m_x;
    std::vector<uint64_t> m_runStarts; // ascending; the first is at or before begin()
};
