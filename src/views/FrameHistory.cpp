/*
 * Stores frames as three code streams per channel slot. Append writes them into a plain open
 * block, and closeBlock bit-packs each full block, 128 frames per group, into the shared page
 * store through packStream and pushWord. Reads go through code, which takes the open block in
 * place or unpacks one value with packed; MinMax uses each group's lo and hi to skip whole groups.
 * Sample numbers are kept as runs plus the frames where they fall, which x, runEnd and lowerBound
 * search. Offer, Release and SetBudget serve the readers, and freeUnneeded and trimToBudget
 * discard whole packed blocks from the front, together with the pages and runs before them.
 */
#include "FrameHistory.h"

#include "model/SampleSet.h"

#include <algorithm>
#include <bit>

namespace {
// 8192 words (64 KiB) per page, equal to 1 << kPageWordsBits: word and pushWord take the page
// number by that shift and the offset by this mask.
constexpr uint64_t kPageWords = uint64_t(1) << 13;
// The open buffer's size in codes: 3 kinds × 32 slots × 4096 frames = 393216 codes, 768 KiB.
constexpr size_t kOpenCodes = size_t(FrameHistory::kKinds) * 32 * FrameHistory::kBlockFrames;
} // namespace

FrameHistory::FrameHistory() = default;
FrameHistory::~FrameHistory() = default;

uint64_t FrameHistory::word(uint64_t w) const
{
    // Words are numbered over the whole session, so the deque index is the page number minus
    // m_pagesFirst.
    return m_pages[(w >> kPageWordsBits) - m_pagesFirst][w & (kPageWords - 1)];
}

void FrameHistory::pushWord(uint64_t value)
{
    if ((m_wordsEnd & (kPageWords - 1)) == 0 || m_pages.empty()) {
        // After all pages were freed, the first new page is the one holding m_wordsEnd, even
        // mid-page; its earlier words are never written.
        if (m_pages.empty())
            m_pagesFirst = m_wordsEnd >> kPageWordsBits;
        if ((m_wordsEnd >> kPageWordsBits) - m_pagesFirst == m_pages.size())
            m_pages.push_back(std::make_unique_for_overwrite<uint64_t[]>(kPageWords));
    }
    m_pages.back()[m_wordsEnd & (kPageWords - 1)] = value;
    ++m_wordsEnd;
}

uint64_t FrameHistory::Append(const SampleSet &set)
{
    // A set with no samples appends nothing and returns the current end.
    const int n = std::clamp(set.sampleCount, 0, SampleSet::kMaxSamples);
    const int c = std::clamp(int(set.channelCount), 0, SampleSet::kMaxChannels);
    const uint64_t first = m_end;
    // Allocated on the first non-empty set and kept from then on, through resets too.
    if (n > 0 && !m_open)
        m_open = std::make_unique_for_overwrite<uint16_t[]>(kOpenCodes);
    for (int j = 0; j < n; ++j) {
        // Closing before a frame is written leaves a full block open until the next frame arrives.
        if (m_openFrames == kBlockFrames)
            closeBlock();
        // A set with more slots widens the block; a set with fewer keeps the width, and its
        // missing slots read 0.
        if (c > m_openSlots) {
            // A slot that earlier frames of the block did not carry reads 0 there.
            for (int kind = 0; kind < kKinds; ++kind)
                for (int s = m_openSlots; s < c; ++s)
                    std::fill_n(openStream(kind, s), m_openFrames, Code(kind, 0));
            m_openSlots = c;
        }
        const uint32_t local = m_openFrames;
        for (int s = 0; s < m_openSlots; ++s) {
            const bool carried = s < c;
            openStream(0, s)[local] = carried ? set.baseValues[s][j] : 0;
            openStream(1, s)[local] = carried ? set.currentValues[s][j] : 0;
            // The difference is stored with its sign bit flipped so that codes sort like values:
            // -1 becomes 0x7FFF, 1 becomes 0x8001.
            openStream(2, s)[local] = Code(2, carried ? set.differenceValues[s][j] : 0);
        }
        const uint32_t number = set.sampleNumbers[j];
        // A number run starts at the first frame and wherever a number is not the last plus one:
        // 5, 6, 7, 3 gives runs at 5 and at 3.
        if (!m_hasLast || number != m_lastNumber + 1)
            m_numbers.push_back({m_end, number});
        // Only a smaller number ends a run for runEnd; a repeat or a jump forward starts a number
        // run but no new run.
        if (m_hasLast && number < m_lastNumber)
            m_falls.push_back(m_end);
        m_hasLast = true;
        m_lastNumber = number;
        ++m_openFrames;
        ++m_end;
    }
    return first;
}

void FrameHistory::packStream(Stream &s, const uint16_t *codes)
{
    // group.word offsets count from here; the words this stream pushes are contiguous.
    s.word = m_wordsEnd;
    uint16_t wordInStream = 0;
    for (uint32_t g = 0; g < kBlockFrames / kGroupFrames; ++g) {
        const uint16_t *v = codes + g * kGroupFrames;
        const auto [mn, mx] = std::minmax_element(v, v + kGroupFrames);
        Group &group = s.groups[g];
        group.lo = *mn;
        group.hi = *mx;
        group.word = wordInStream;
        // Bits are those of the group's spread: values 1000..1040 spread by 40 and need 6 bits;
        // equal values need 0 and store no words.
        group.bits = uint8_t(std::bit_width(unsigned(*mx - *mn)));
        const int bits = group.bits;
        if (bits == 0)
            continue;
        // 128 values of `bits` bits fill exactly 2 x bits words.
        uint64_t acc = 0;
        int fill = 0;
        for (uint32_t k = 0; k < kGroupFrames; ++k) {
            const uint64_t d = uint64_t(v[k] - group.lo);
            acc |= d << fill;
            fill += bits;
            if (fill >= 64) {
                pushWord(acc);
                fill -= 64;
                // A value that straddles a word keeps its top bits for the next one: with 6 bits
                // the 11th value ends at bit 66, so d >> 4 starts the next word with 2 bits. 128 ×
                // bits is a multiple of 64, so each group ends with fill 0.
                acc = fill > 0 ? d >> (bits - fill) : 0;
            }
        }
        // A stream holds at most 32 groups × 2 × 16 = 1024 words, so the offsets fit in 16 bits.
        wordInStream = uint16_t(wordInStream + 2 * bits);
    }
}

void FrameHistory::closeBlock()
{
    Block b;
    b.slotCount = m_openSlots;
    b.firstWord = m_wordsEnd;
    // All base slots, then all current, then all difference: stream index kind × slotCount + slot,
    // as code and MinMax read it.
    b.streams.resize(size_t(kKinds) * size_t(b.slotCount));
    for (int s = 0; s < b.slotCount; ++s) {
        packStream(b.streams[size_t(s)], openStream(0, s));
        packStream(b.streams[size_t(b.slotCount + s)], openStream(1, s));
        // Differences that follow from base and current are not stored.
        const uint16_t *base = openStream(0, s), *current = openStream(1, s), *diff = openStream(2, s);
        bool baseMinusCurrent = true, currentMinusBase = true;
        for (uint32_t k = 0; k < kBlockFrames && (baseMinusCurrent || currentMinusBase); ++k) {
            // Undo the sign flip and compare modulo 2^16; the loop stops once neither form holds.
            const uint16_t d = uint16_t(diff[k] ^ 0x8000u);
            baseMinusCurrent = baseMinusCurrent && d == uint16_t(base[k] - current[k]);
            currentMinusBase = currentMinusBase && d == uint16_t(current[k] - base[k]);
        }
        Stream &ds = b.streams[size_t(2 * b.slotCount + s)];
        // A derived stream keeps only each group's min and max codes, with 0 bits, for MinMax;
        // code recomputes its values.
        if (baseMinusCurrent || currentMinusBase) {
            ds.form = baseMinusCurrent ? kBaseMinusCurrent : kCurrentMinusBase;
            ds.word = m_wordsEnd;
            for (uint32_t g = 0; g < kBlockFrames / kGroupFrames; ++g) {
                const auto [mn, mx] = std::minmax_element(diff + g * kGroupFrames, diff + (g + 1) * kGroupFrames);
                ds.groups[g] = {*mn, *mx, 0, 0};
            }
        } else {
            packStream(ds, diff);
        }
    }
    m_blockBytes += blockBytes(b);
    m_blocks.push_back(std::move(b));
    // m_blocksFirst stays: packed blocks are contiguous from it, and the next open block starts
    // right after this one.
    m_openFirst += kBlockFrames;
    m_openFrames = 0;
    m_openSlots = 0;
}

uint16_t FrameHistory::packed(const Stream &s, uint32_t local) const
{
    const Group &g = s.groups[local / kGroupFrames];
    // A group with 0 bits stores no words: every value is its lo.
    if (g.bits == 0)
        return g.lo;
    // E.g. 6 bits, the 10th value of a group at word 40: bit 2620, word 40 at offset 60, so its
    // top 2 bits come from word 41.
    const uint64_t bit = (s.word + g.word) * 64 + uint64_t(local % kGroupFrames) * g.bits;
    const uint64_t w = bit >> 6;
    const int offset = int(bit & 63);
    uint64_t v = word(w) >> offset;
    if (offset + g.bits > 64)
        v |= word(w + 1) << (64 - offset);
    return uint16_t(g.lo + (v & ((uint64_t(1) << g.bits) - 1)));
}

uint16_t FrameHistory::code(uint64_t frame, int kind, int slot) const
{
    if (frame >= m_openFirst)
        return slot < m_openSlots ? openStream(kind, slot)[frame - m_openFirst] : Code(kind, 0);
    // Packed blocks are all kBlockFrames long and contiguous from m_blocksFirst, so division finds
    // the block.
    const Block &b = m_blocks[size_t((frame - m_blocksFirst) / kBlockFrames)];
    if (slot >= b.slotCount)
        return Code(kind, 0);
    const uint32_t local = uint32_t((frame - m_blocksFirst) % kBlockFrames);
    const Stream &s = b.streams[size_t(kind * b.slotCount + slot)];
    if (s.form == kPacked)
        return packed(s, local);
    // Recompute the difference from the packed base and current, then flip the sign bit again.
    const uint16_t base = packed(b.streams[size_t(slot)], local);
    const uint16_t current = packed(b.streams[size_t(b.slotCount + slot)], local);
    const uint16_t d = s.form == kBaseMinusCurrent ? uint16_t(base - current) : uint16_t(current - base);
    return uint16_t(d ^ 0x8000u);
}

int FrameHistory::Value(uint64_t frame, int kind, int slot) const
{
    return Decode(kind, code(frame, kind, slot));
}

void FrameHistory::MinMax(uint64_t first, uint64_t last, int kind, int slot, int &lo, int &hi) const
{
    // Codes compare in value order, so the lowest and highest code decode to the lowest and
    // highest value.
    uint16_t a = 0xFFFF, b = 0;
    auto take = [&](uint16_t l, uint16_t h) {
        a = std::min(a, l);
        b = std::max(b, h);
    };
    while (first < last) {
        if (first >= m_openFirst) {
            if (slot < m_openSlots) {
                const uint16_t *v = openStream(kind, slot) + (first - m_openFirst);
                const auto [mn, mx] = std::minmax_element(v, v + (last - first));
                take(*mn, *mx);
            } else {
                take(Code(kind, 0), Code(kind, 0));
            }
            // The open block is the last one, so the walk ends there.
            break;
        }
        const uint64_t index = (first - m_blocksFirst) / kBlockFrames;
        const uint64_t blockFirst = m_blocksFirst + index * kBlockFrames;
        const uint32_t l0 = uint32_t(first - blockFirst);
        // l1 clips the range to this block: first 4000, last 9000 with blocks from 0 gives [4000,
        // 4096), then [0, 4096) of the next block.
        const uint32_t l1 = uint32_t(std::min<uint64_t>(last - blockFirst, kBlockFrames));
        const Block &blk = m_blocks[size_t(index)];
        if (slot >= blk.slotCount) {
            take(Code(kind, 0), Code(kind, 0));
        } else {
            const Stream &s = blk.streams[size_t(kind * blk.slotCount + slot)];
            // Whole groups from their summary, the ends value by value.
            for (uint32_t l = l0; l < l1;) {
                const uint32_t groupEnd = (l / kGroupFrames + 1) * kGroupFrames;
                // Group summaries serve derived streams too, since closeBlock stored their min and
                // max.
                if (l % kGroupFrames == 0 && groupEnd <= l1) {
                    const Group &g = s.groups[l / kGroupFrames];
                    take(g.lo, g.hi);
                    l = groupEnd;
                } else {
                    const uint16_t v = code(blockFirst + l, kind, slot);
                    take(v, v);
                    ++l;
                }
            }
        }
        first = blockFirst + l1;
    }
    lo = Decode(kind, a);
    hi = Decode(kind, b);
}

uint32_t FrameHistory::x(uint64_t frame) const
{
    auto it = std::upper_bound(m_numbers.begin(), m_numbers.end(), frame,
                               [](uint64_t f, const NumberRun &r) { return f < r.frame; });
    // The run before the first one starting after the frame holds it: runs {0, 100} and {50, 7}
    // give frame 60 the number 7 + 10 = 17.
    --it;
    return it->number + uint32_t(frame - it->frame);
}

uint64_t FrameHistory::runEnd(uint64_t frame) const
{
    // A fall at the frame itself starts the frame's run, so only a later fall ends it.
    auto it = std::upper_bound(m_falls.begin(), m_falls.end(), frame);
    return it == m_falls.end() ? m_end : *it;
}

int FrameHistory::runCount() const
{
    return m_end > m_begin ? int(m_falls.size()) + 1 : 0;
}

uint64_t FrameHistory::lowerBound(uint64_t first, uint64_t last, double value) const
{
    while (first < last) {
        const uint64_t mid = first + (last - first) / 2;
        // Numbers never decrease within one run, so bisection on x finds the first frame at or
        // above the value.
        if (double(x(mid)) < value)
            first = mid + 1;
        else
            last = mid;
    }
    return first;
}

size_t FrameHistory::blockBytes(const Block &b)
{
    // Only the block's bookkeeping; its packed bits are counted as pages in bytes().
    return sizeof(Block) + b.streams.capacity() * sizeof(Stream);
}

void FrameHistory::dropOldestBlock()
{
    m_blockBytes -= blockBytes(m_blocks.front());
    m_blocks.pop_front();
    m_blocksFirst += kBlockFrames;
    m_begin = std::max(m_begin, m_blocksFirst);
    const uint64_t firstWord = m_blocks.empty() ? m_wordsEnd : m_blocks.front().firstWord;
    // Only pages wholly before the new first word go: first word 20000 frees pages 0 and 1 and
    // keeps page 2 (words 16384..24575).
    while (!m_pages.empty() && ((m_pagesFirst + 1) << kPageWordsBits) <= firstWord) {
        m_pages.pop_front();
        ++m_pagesFirst;
    }
    // The run holding m_begin stays, so x still works for every held frame.
    while (m_numbers.size() > 1 && m_numbers[1].frame <= m_begin)
        m_numbers.pop_front();
    while (!m_falls.empty() && m_falls.front() <= m_begin)
        m_falls.pop_front();
}

void FrameHistory::freeUnneeded()
{
    // With no readers nothing is freed, so removing the last reader keeps the history.
    if (m_readers.empty())
        return;
    uint64_t needed = m_end;
    for (const Reader &r : m_readers)
        needed = std::min(needed, r.needed);
    if (needed >= m_end) {
        // Nobody needs anything: start afresh at the current frame number.
        m_blockBytes = 0;
        m_blocks.clear();
        m_pages.clear();
        m_blocksFirst = m_openFirst = m_begin = m_end;
        m_openFrames = 0;
        m_openSlots = 0;
        m_numbers.clear();
        m_falls.clear();
        // Numbering goes on from m_end, and the next frame starts a run without counting as a
        // fall.
        m_hasLast = false;
        return;
    }
    // Only whole packed blocks before the earliest needed frame go; the open block always stays.
    while (!m_blocks.empty() && m_blocksFirst + kBlockFrames <= needed)
        dropOldestBlock();
}

void FrameHistory::trimToBudget()
{
    const uint64_t before = m_begin;
    // Only packed blocks can go; with none left the loop stops, even over budget.
    while (bytes() > m_budget && !m_blocks.empty())
        dropOldestBlock();
    if (m_begin == before)
        return;
    m_droppedFrames += m_begin - before;
    for (size_t i = 0; i < m_readers.size(); ++i) {
        // Only readers that needed dropped frames are moved up and told, before the overall
        // notice.
        if (m_readers[i].needed < m_begin) {
            m_readers[i].needed = m_begin;
            if (m_readers[i].onDrop)
                m_readers[i].onDrop(m_begin);
        }
    }
    if (m_dropNotice)
        m_dropNotice(m_droppedFrames);
}

FrameHistory::Reader *FrameHistory::reader(int id)
{
    for (Reader &r : m_readers)
        if (r.id == id)
            return &r;
    return nullptr;
}

int FrameHistory::AddReader(std::function<void(uint64_t)> onDrop)
{
    const int id = m_nextReader++;
    // A new reader needs nothing before the current end and counts as having offered every set so
    // far.
    m_readers.push_back({id, std::move(onDrop), m_end, m_sets});
    return id;
}

void FrameHistory::RemoveReader(int id)
{
    std::erase_if(m_readers, [id](const Reader &r) { return r.id == id; });
    freeUnneeded();
}

uint64_t FrameHistory::Offer(int id, const SampleSet &set)
{
    Reader *r = reader(id);
    const int n = std::clamp(set.sampleCount, 0, SampleSet::kMaxSamples);
    const uint32_t number = n > 0 ? set.sampleNumbers[0] : 0;
    // The same set object, with the same count and first number, not yet taken by this reader, and
    // still held, is shared. A appends and m_sets becomes 1; B's offered is 0, so B gets the same
    // frames. A offering it again appends.
    if (r && r->offered != m_sets && &set == m_lastSet && n == m_lastSetCount && number == m_lastSetNumber
        && m_lastSetFirst >= m_begin) {
        r->offered = m_sets;
        return m_lastSetFirst;
    }
    // An unknown reader id still appends, but never shares.
    const uint64_t first = Append(set);
    ++m_sets;
    if (r)
        r->offered = m_sets;
    m_lastSet = &set;
    m_lastSetFirst = first;
    m_lastSetCount = n;
    m_lastSetNumber = number;
    trimToBudget();
    return first;
}

void FrameHistory::Release(int id, uint64_t frame)
{
    // needed only moves forward; an earlier frame changes nothing.
    if (Reader *r = reader(id))
        r->needed = std::max(r->needed, frame);
    freeUnneeded();
}

void FrameHistory::SetBudget(uint64_t bytes)
{
    // Trimmed at once, so a lower budget takes effect before the next Offer.
    m_budget = std::max(bytes, kMinimumBudget);
    trimToBudget();
}

uint64_t FrameHistory::bytes() const
{
    // Pages count whole, and the open buffer at its full size once allocated.
    return m_pages.size() * kPageWords * sizeof(uint64_t) + m_blockBytes + (m_open ? kOpenCodes * sizeof(uint16_t) : 0)
        + m_numbers.size() * sizeof(NumberRun) + m_falls.size() * sizeof(uint64_t);
}
