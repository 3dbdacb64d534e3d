#include "TableRowStore.h"

#include "acquisition/SampleSet.h"

#include <algorithm>

void TableRowStore::AppendSampleSet(const SampleSet &set, unsigned kindMask)
{
    const int n = std::clamp(set.sampleCount, 0, SampleSet::kMaxSamples);
    const int c = std::clamp(int(set.channelCount), 0, SampleSet::kMaxChannels);
    if (!m_hasColumns) {
        m_hasColumns = true;
        m_channels = c;
        std::copy(set.channelNumbers, set.channelNumbers + c, m_channelNumbers);
        m_stride = 2 + 3 * c;
    }
    if (n == 0)
        return;

    // A later set with more channels than there are columns writes what fits.
    const int slotCount = std::min(c, m_channels);
    uint32_t shown = 0;
    for (int s = 0; s < slotCount; ++s)
        if (set.channelShown(s))
            shown |= 1u << s;
    const uint8_t kinds = uint8_t(kindMask & 7u);
    if (m_written.empty() || m_written.back().shownSlots != shown || m_written.back().kinds != kinds)
        m_written.push_back({m_rows, shown, kinds});

    for (int j = 0; j < n; ++j, ++m_rows) {
        if (m_rows % kRowsPerChunk == 0 && m_rows / kRowsPerChunk == m_chunks.size())
            m_chunks.push_back(std::make_unique_for_overwrite<uint16_t[]>(kRowsPerChunk * m_stride));
        uint16_t *r = m_chunks[m_rows / kRowsPerChunk].get() + (m_rows % kRowsPerChunk) * m_stride;
        r[0] = uint16_t(set.sampleNumbers[j] & 0xFFFF);
        r[1] = uint16_t(set.sampleNumbers[j] >> 16);
        uint16_t *v = r + 2;
        for (int s = 0; s < slotCount; ++s, v += 3) {
            v[0] = set.baseValues[s][j];
            v[1] = set.currentValues[s][j];
            v[2] = uint16_t(set.differenceValues[s][j]);
        }
    }
}

void TableRowStore::Clear()
{
    m_hasColumns = false;
    m_channels = 0;
    m_stride = 0;
    m_rows = 0;
    m_chunks.clear();
    m_written.clear();
    m_written.shrink_to_fit();
}

void TableRowStore::DropOldestRows(uint64_t k)
{
    k = std::min(k - k % kRowsPerChunk, m_rows - m_rows % kRowsPerChunk);
    if (k == 0)
        return;
    m_chunks.erase(m_chunks.begin(), m_chunks.begin() + ptrdiff_t(k / kRowsPerChunk));
    m_rows -= k;
    // Keep the record that covers the new first row, and renumber.
    size_t keep = 0;
    while (keep + 1 < m_written.size() && m_written[keep + 1].firstRow <= k)
        ++keep;
    m_written.erase(m_written.begin(), m_written.begin() + ptrdiff_t(keep));
    for (Written &w : m_written)
        w.firstRow = w.firstRow > k ? w.firstRow - k : 0;
}

QString TableRowStore::header(int column) const
{
    if (column <= 0)
        return QStringLiteral("TIME");
    const int slot = (column - 1) / 3;
    static const char *const kSuffix[3] = {"_B", "_R", "_D"};
    return QStringLiteral("TK%1%2")
        .arg(slot < m_channels ? m_channelNumbers[slot] : 0)
        .arg(QLatin1String(kSuffix[(column - 1) % 3]));
}

bool TableRowStore::cell(uint64_t r, int column, int &value) const
{
    if (r >= m_rows || column < 0 || column >= columnCount())
        return false;
    const uint16_t *p = row(r);
    if (column == 0) {
        // Shown with "%d", as a signed 32-bit number.
        value = int(uint32_t(p[0]) | (uint32_t(p[1]) << 16));
        return true;
    }
    const int slot = (column - 1) / 3, kind = (column - 1) % 3;
    auto it = std::upper_bound(m_written.begin(), m_written.end(), r,
                               [](uint64_t row, const Written &w) { return row < w.firstRow; });
    if (it == m_written.begin())
        return false;
    --it;
    if (!((it->shownSlots >> slot) & 1u) || !((it->kinds >> kind) & 1u))
        return false;
    const uint16_t raw = p[2 + column - 1];
    value = kind == 2 ? int(int16_t(raw)) : int(raw);
    return true;
}

QString TableRowStore::cellText(uint64_t r, int column) const
{
    int value;
    return cell(r, column, value) ? QString::number(value) : QString();
}

uint64_t TableRowStore::bytes() const
{
    return m_chunks.size() * kRowsPerChunk * m_stride * sizeof(uint16_t)
        + m_chunks.size() * sizeof(m_chunks[0]) + m_written.capacity() * sizeof(Written);
}
