#pragma once

#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct SampleSet;

// The rows of the table view, one per received sample, kept compactly: each row
// is its sample number and the 16-bit base, current and difference values of
// every column slot, in chunks of rows. Which cells of a row were written (the
// display mask and the kind mask at the time) is kept once per sample set, so
// no object exists per row or per cell.
class TableRowStore
{
public:
    // Kind mask bits: which value columns of newly written rows are filled.
    enum Kind : unsigned { kBase = 1, kCurrent = 2, kDifference = 4 };

    // Appends the sample set's rows. The first sample set after a clear fixes
    // the columns: "TIME" and three per channel of that set.
    void AppendSampleSet(const SampleSet &set, unsigned kindMask);
    void Clear();
    // Forgets the oldest k rows, k a multiple of kRowsPerChunk; the rest move up.
    void DropOldestRows(uint64_t k);

    // 0 until the first sample set after a clear, then 1 + 3 x channels.
    int columnCount() const { return m_hasColumns ? 1 + 3 * m_channels : 0; }
    uint64_t rowCount() const { return m_rows; }
    // "TIME", "TK%d_B", "TK%d_R" or "TK%d_D".
    QString header(int column) const;
    // The value of a cell; false when the cell was left empty.
    bool cell(uint64_t row, int column, int &value) const;
    // The cell's text: "%d" of its value, or empty.
    QString cellText(uint64_t row, int column) const;

    uint64_t bytes() const;

    static constexpr uint64_t kRowsPerChunk = 4096;

private:
    // The cells written from firstRow on: the slots shown (bit per slot) and kinds.
    struct Written
    {
        uint64_t firstRow;
        uint32_t shownSlots;
        uint8_t kinds;
    };

    const uint16_t *row(uint64_t r) const
    {
        return m_chunks[r / kRowsPerChunk].get() + (r % kRowsPerChunk) * m_stride;
    }

    bool m_hasColumns = false;
    int m_channels = 0;
    uint8_t m_channelNumbers[32] = {};
    int m_stride = 0; // 16-bit words per row: sample number (2) + 3 x channels
    uint64_t m_rows = 0;
    std::deque<std::unique_ptr<uint16_t[]>> m_chunks;
    std::vector<Written> m_written;
};
