#include "SeriesHistory.h"

void SeriesHistory::noteStretch(uint64_t timelineIndex)
{
    if (!m_stretchStarts.empty()) {
        const StretchStart &last = m_stretchStarts.back();
        if (last.timelineFirst + (m_values.end() - last.first) == timelineIndex)
            return;
    }
    m_stretchStarts.push_back({m_values.end(), timelineIndex});
}

void SeriesHistory::append(const uint16_t *values, int n, uint64_t timelineIndex)
{
    if (n <= 0)
        return;
    noteStretch(timelineIndex);
    m_values.append(values, n);
}

void SeriesHistory::append(const int16_t *values, int n, uint64_t timelineIndex)
{
    if (n <= 0)
        return;
    noteStretch(timelineIndex);
    // Stored shifted by 32768 so that unsigned order is signed order.
    uint16_t shifted[128];
    for (int done = 0; done < n;) {
        const int k = std::min(n - done, 128);
        for (int j = 0; j < k; ++j)
            shifted[j] = encode(values[done + j]);
        m_values.append(shifted, k);
        done += k;
    }
}

void SeriesHistory::removeFirst(uint64_t k)
{
    m_values.dropBefore(m_values.begin() + k);
    // Keep the stretch that holds the new first point.
    size_t keep = 0;
    while (keep + 1 < m_stretchStarts.size() && m_stretchStarts[keep + 1].first <= m_values.begin())
        ++keep;
    m_stretchStarts.erase(m_stretchStarts.begin(), m_stretchStarts.begin() + keep);
}

void SeriesHistory::valueRange(uint64_t first, uint64_t last, double &lo, double &hi) const
{
    uint16_t a, b;
    m_values.minMax(first, last, a, b);
    lo = decode(a);
    hi = decode(b);
}

std::vector<SeriesHistory::Stretch> SeriesHistory::stretches() const
{
    std::vector<Stretch> result;
    for (size_t i = 0; i < m_stretchStarts.size(); ++i) {
        const StretchStart &s = m_stretchStarts[i];
        const uint64_t last = i + 1 < m_stretchStarts.size() ? m_stretchStarts[i + 1].first : m_values.end();
        const uint64_t first = std::max(s.first, m_values.begin());
        if (first < last)
            result.push_back({first, last, s.timelineFirst + (first - s.first)});
    }
    return result;
}

uint64_t SeriesHistory::firstTimelineIndex(uint64_t timelineEnd) const
{
    for (size_t i = 0; i < m_stretchStarts.size(); ++i) {
        const StretchStart &s = m_stretchStarts[i];
        const uint64_t last = i + 1 < m_stretchStarts.size() ? m_stretchStarts[i + 1].first : m_values.end();
        if (m_values.begin() < last)
            return s.timelineFirst + (std::max(s.first, m_values.begin()) - s.first);
    }
    return timelineEnd;
}
