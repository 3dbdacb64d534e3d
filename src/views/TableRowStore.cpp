/*
 * Maps table rows onto the frames of a FrameHistory and answers the table's header and cell
 * queries from them. AppendSampleSet offers each sample set to the history and keeps two sorted
 * lists of records instead of per-row data: segments, which map a row to its frame, and written
 * records, which hold the slots and kinds filled from a given row on. frameOf and cell
 * binary-search these lists. Rows leave only from the front, either through DropOldestRows or when
 * the history drops frames and calls onFramesDropped. Both paths renumber the two lists and
 * release the frames that the remaining rows no longer need.
 */
#include "TableRowStore.h"

#include "FrameHistory.h"
#include "model/SampleSet.h"

#include <algorithm>

TableRowStore::TableRowStore() : m_frames(std::make_shared<FrameHistory>())
{
    // Registers as a reader of the history so that it hears when old frames go. The returned id is
    // needed later to offer frames, to release them and to unregister.
    attach();
}

TableRowStore::~TableRowStore()
{
    // Unregisters the callback, which captures this, before the object goes away.
    m_frames->RemoveReader(m_reader);
}

void TableRowStore::attach()
{
    m_reader = m_frames->AddReader([this](uint64_t newBegin) { onFramesDropped(newBegin); });
}

void TableRowStore::ShareFrames(std::shared_ptr<FrameHistory> frames)
{
    // Clears first, so the old history gets this reader's release before the reader is removed
    // from it. The next sample set then fixes the columns again.
    Clear();
    m_frames->RemoveReader(m_reader);
    m_frames = std::move(frames);
    attach();
}

void TableRowStore::AppendSampleSet(const SampleSet &set, unsigned kindMask)
{
    const int n = std::clamp(set.sampleCount, 0, SampleSet::kMaxSamples);
    const int c = std::clamp(int(set.channelCount), 0, SampleSet::kMaxChannels);
    // The set's rows map to consecutive frames starting at the returned index.
    const uint64_t at = m_frames->Offer(m_reader, set);
    // Even a set with no samples fixes the columns, because this check runs before the early
    // return.
    if (!m_hasColumns) {
        m_hasColumns = true;
        m_channels = c;
        std::copy(set.channelNumbers, set.channelNumbers + c, m_channelNumbers);
    }
    if (n == 0)
        return;

    // A later set with more channels than there are columns writes what fits.
    const int slotCount = std::min(c, m_channels);
    // One bit per shown slot. For example, slots 0 and 2 shown give 0b101.
    uint32_t shown = 0;
    for (int s = 0; s < slotCount; ++s)
        if (set.channelShown(s))
            shown |= 1u << s;
    const uint8_t kinds = uint8_t(kindMask & 7u);
    // A new record is added only when the mask or the kinds change, so a steady setting costs one
    // record however many rows follow.
    if (m_written.empty() || m_written.back().shownSlots != shown || m_written.back().kinds != kinds)
        m_written.push_back({m_rows, shown, kinds});
    // A new segment starts when the frames do not continue from the last row. If the last row is
    // frame 99 and at is 100, the segment simply extends. If at is 150, a new segment {m_rows,
    // 150} is added.
    if (m_rows == 0 || frameOf(m_rows - 1) + 1 != at)
        m_segments.push_back({m_rows, at});
    m_rows += uint64_t(n);
}

// Precondition: row < m_rows, so that a segment with firstRow <= row exists. For example, with
// segments {0,10} and {5,40}, row 7 maps to frame 40 + 2 = 42.
uint64_t TableRowStore::frameOf(uint64_t row) const
{
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), row,
                               [](uint64_t r, const Segment &s) { return r < s.firstRow; });
    --it;
    return it->firstFrame + (row - it->firstRow);
}

void TableRowStore::Clear()
{
    m_hasColumns = false;
    m_channels = 0;
    m_rows = 0;
    m_segments.clear();
    m_written.clear();
    // Frees the capacity as well, since bytes() counts capacity.
    m_written.shrink_to_fit();
    m_frames->Release(m_reader, m_frames->end());
}

void TableRowStore::DropOldestRows(uint64_t k)
{
    // Rounds both the request and the row count down to whole chunks. For example, k = 10000 with
    // 9000 rows gives min(8192, 8192) = 8192, while k = 3000 drops nothing.
    dropRows(std::min(k - k % kRowsPerChunk, m_rows - m_rows % kRowsPerChunk));
}

void TableRowStore::dropRows(uint64_t k)
{
    if (k == 0)
        return;
    k = std::min(k, m_rows);
    m_rows -= k;
    // Keep the records that cover the new first row, and renumber.
    auto renumber = [k](auto &records, auto &&first, auto &&shift) {
        size_t keep = 0;
        while (keep + 1 < records.size() && first(records[keep + 1]) <= k)
            ++keep;
        records.erase(records.begin(), records.begin() + ptrdiff_t(keep));
        for (auto &r : records)
            shift(r);
    };
    renumber(m_written, [](const Written &w) { return w.firstRow; },
             [k](Written &w) { w.firstRow = w.firstRow > k ? w.firstRow - k : 0; });
    // A segment that began before k keeps its start but moves its frame forward. For example,
    // {3000, 200} with k = 5000 becomes {0, 2200}.
    renumber(m_segments, [](const Segment &s) { return s.firstRow; }, [k](Segment &s) {
        if (s.firstRow < k) {
            s.firstFrame += k - s.firstRow;
            s.firstRow = 0;
        } else {
            s.firstRow -= k;
        }
    });
    // Frames before the new first row's frame are no longer needed; with no rows left, everything
    // up to the history's end is released.
    m_frames->Release(m_reader, m_rows > 0 ? frameOf(0) : m_frames->end());
}

void TableRowStore::onFramesDropped(uint64_t newBegin)
{
    // Rows follow the frames in order: the rows to go come first.
    uint64_t lo = 0, hi = m_rows;
    // Binary search for the first row whose frame survives. This works only because frames grow
    // with rows.
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (frameOf(mid) < newBegin)
            lo = mid + 1;
        else
            hi = mid;
    }
    const uint64_t k = lo;
    if (k == 0)
        return;
    // The handler sees the count both before and after the rows go, so a view can adjust around
    // the removal.
    if (m_onDrop)
        m_onDrop(k, true);
    dropRows(k);
    if (m_onDrop)
        m_onDrop(k, false);
}

QString TableRowStore::header(int column) const
{
    if (column <= 0)
        return QStringLiteral("TIME");
    // Columns after TIME come in threes per slot, in the order B, R, D. For example, column 5
    // gives slot 1 and suffix "_R". A slot past the fixed channels shows as 0.
    const int slot = (column - 1) / 3;
    static const char *const kSuffix[3] = {"_B", "_R", "_D"};
    return QStringLiteral("TK%1%2")
        .arg(QString::number(slot < m_channels ? m_channelNumbers[slot] : 0), QLatin1String(kSuffix[(column - 1) % 3]));
}

QString TableRowStore::headerToolTip(int column) const
{
    if (column <= 0)
        return QStringLiteral("采样序号");
    const int slot = (column - 1) / 3;
    // The data file names the two the other way round ("_R" base, "_B"
    // current); the names stay, so say which is which.
    static const char16_t *const kMeaning[3] = {u"基值 (base)", u"当前值 (current)", u"差值 (difference)"};
    return QStringLiteral("TK%1 %2")
        .arg(QString::number(slot < m_channels ? m_channelNumbers[slot] : 0),
             QString::fromUtf16(kMeaning[(column - 1) % 3]));
}

bool TableRowStore::cell(uint64_t r, int column, int &value) const
{
    if (r >= m_rows || column < 0 || column >= columnCount())
        return false;
    const uint64_t frame = frameOf(r);
    // cell reports the row as empty when its frame is already gone from the history.
    if (frame < m_frames->begin())
        return false; // dropped for the budget, its row not yet removed
    if (column == 0) {
        // Shown with "%d", as a signed 32-bit number.
        value = int(m_frames->x(frame));
        return true;
    }
    const int slot = (column - 1) / 3, kind = (column - 1) % 3;
    // Finds the written record in force at row r. A row before the first record has no filled
    // cells.
    auto it = std::upper_bound(m_written.begin(), m_written.end(), r,
                               [](uint64_t row, const Written &w) { return row < w.firstRow; });
    if (it == m_written.begin())
        return false;
    --it;
    // For example, column 7 gives slot 2 and kind 0. The cell is empty unless that slot was shown
    // and that kind was enabled when the row was written.
    if (!((it->shownSlots >> slot) & 1u) || !((it->kinds >> kind) & 1u))
        return false;
    value = m_frames->Value(frame, kind, slot);
    return true;
}

QString TableRowStore::cellText(uint64_t r, int column) const
{
    int value;
    return cell(r, column, value) ? QString::number(value) : QString();
}

uint64_t TableRowStore::bytes() const
{
    // Counts vector capacity rather than size, since the reserved memory is what is held.
    return m_frames->bytes() + m_segments.capacity() * sizeof(Segment) + m_written.capacity() * sizeof(Written);
}
