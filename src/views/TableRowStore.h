#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FrameHistory;
struct SampleSet;

// The rows of the table view, one per received sample. The values are the
// frames of a FrameHistory (which the waveform view may share); a row is a
// frame. Which cells of a row were written (the display mask and the kind mask
// at the time) is kept once per change of those settings, so no object exists
// per row or per cell.
class TableRowStore
{
public:
    // Kind mask bits: which value columns of newly written rows are filled.
    enum Kind : unsigned { kBase = 1, kCurrent = 2, kDifference = 4 };

    TableRowStore();
    ~TableRowStore();
    TableRowStore(const TableRowStore &) = delete;
    TableRowStore &operator=(const TableRowStore &) = delete;

    // Reads and stores frames in `frames` from now on; clears the rows.
    void ShareFrames(std::shared_ptr<FrameHistory> frames);
    const std::shared_ptr<FrameHistory> &frames() const { return m_frames; }
    // Called with the number of oldest rows that the memory budget takes,
    // once before they go (true) and once after (false).
    void SetDropHandler(std::function<void(uint64_t rows, bool before)> handler) { m_onDrop = std::move(handler); }

    // Appends the sample set's rows. The first sample set after a clear fixes
    // the columns: "TIME" and three per channel of that set.
    void AppendSampleSet(const SampleSet &set, unsigned kindMask);
    void Clear();
    // Forgets the oldest k rows, rounded down to a multiple of kRowsPerChunk
    // (the partly filled last chunk stays); the rest move up.
    void DropOldestRows(uint64_t k);

    // 0 until the first sample set after a clear, then 1 + 3 x channels.
    int columnCount() const { return m_hasColumns ? 1 + 3 * m_channels : 0; }
    uint64_t rowCount() const { return m_rows; }
    // "TIME", "TK%d_B", "TK%d_R" or "TK%d_D".
    QString header(int column) const;
    // What a column holds, in words (its name alone is easily misread).
    QString headerToolTip(int column) const;
    // The value of a cell; false when the cell was left empty.
    bool cell(uint64_t row, int column, int &value) const;
    // The cell's text: "%d" of its value, or empty.
    QString cellText(uint64_t row, int column) const;

    // Bytes of the frames held and of the row bookkeeping.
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
    // Rows from firstRow on are frames from firstFrame on.
    struct Segment
    {
        uint64_t firstRow, firstFrame;
    };

    void attach();
    uint64_t frameOf(uint64_t row) const;
    void dropRows(uint64_t k);
    void onFramesDropped(uint64_t newBegin);

    std::shared_ptr<FrameHistory> m_frames;
    int m_reader = 0;
    std::function<void(uint64_t, bool)> m_onDrop;
    bool m_hasColumns = false;
    int m_channels = 0;
    uint8_t m_channelNumbers[32] = {};
    uint64_t m_rows = 0;
    std::vector<Segment> m_segments;
    std::vector<Written> m_written;
};
