/*
 * Stores the shared sample numbers in a chunked store and, alongside them, the index at which each
 * non-decreasing run begins, so that runs are found and searched by binary search.
 */
#include "SampleTimeline.h"

#include <algorithm>

void SampleTimeline::append(const uint32_t *sampleNumbers, int n)
{
    for (int k = 0; k < n; ++k) {
        const uint64_t i = m_x.end() + k;
        const uint32_t previous = k > 0 ? sampleNumbers[k - 1]
                                        : (m_x.size() > 0 ? m_x.at(m_x.end() - 1) : 0);
        // A run starts at the first index while the store is empty (begin equals end), or where a
        // number drops below the one before it, which for k = 0 is the last one stored.
        if (i == m_x.begin() || sampleNumbers[k] < previous)
            m_runStarts.push_back(i);
    }
    m_x.append(sampleNumbers, n);
}

uint64_t SampleTimeline::runEnd(uint64_t i) const
{
    auto it = std::upper_bound(m_runStarts.begin(), m_runStarts.end(), i);
    // The next run's start bounds this run; the last run extends to end().
    return it == m_runStarts.end() ? m_x.end() : *it;
}

uint64_t SampleTimeline::lowerBound(uint64_t first, uint64_t last, double x) const
{
    while (first < last) {
        const uint64_t mid = first + (last - first) / 2;
        if (double(m_x.at(mid)) < x)
            first = mid + 1;
        else
            last = mid;
    }
    return first;
}

void SampleTimeline::dropBefore(uint64_t i)
{
    m_x.dropBefore(i);
    // Keep the run that holds the new first index.
    auto it = std::upper_bound(m_runStarts.begin(), m_runStarts.end(), m_x.begin());
    if (it != m_runStarts.begin())
        --it;
    // Erasing up to the last start at or before begin() keeps the rule that the first start is at
    // or before begin().
    m_runStarts.erase(m_runStarts.begin(), it);
}

void SampleTimeline::clear()
{
    // Dropping everything leaves begin equal to end, so the next append opens a fresh run there.
    m_x.dropBefore(m_x.end());
    m_runStarts.clear();
}
