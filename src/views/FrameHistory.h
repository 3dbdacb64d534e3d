#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct SampleSet;

// The frames received since the views were last cleared, kept once for both
// the table and the waveforms. Frames are numbered from 0 on and keep their
// number for as long as they are held.
//
// Values live in blocks of kBlockFrames frames. The newest block is kept plain;
// a full block is packed: per channel slot and value kind, every group of
// kGroupFrames values becomes its lowest value, its highest value and the
// offsets from the lowest packed to the bits they need (noise of a few tens of
// counts takes 5 to 7 bits). Difference values that are base - current or
// current - base for a whole block are not stored at all. Any value is read
// straight from its packed bits; the group's lowest and highest serve range
// queries. Sample numbers are kept as runs of consecutive numbers. Packed bits
// go into pages of one size, so that a long session does not fragment memory.
//
// Readers: each view registers as a reader. The views receive the same sample
// sets one after the other, so the first reader that offers a set appends it
// and the others get the frames already stored. A reader releases the frames
// it no longer needs; blocks that no reader needs are freed. When the memory
// held passes the budget, the oldest whole blocks go at once and every reader
// is told the new first frame.
class FrameHistory
{
public:
    static constexpr uint32_t kBlockFrames = 4096;
    static constexpr uint32_t kGroupFrames = 128;
    static constexpr int kKinds = 3; // 0 base, 1 current, 2 difference
    // Room for the plain newest block and a packed one, at the least.
    static constexpr uint64_t kMinimumBudget = uint64_t(8) << 20;

    FrameHistory();
    ~FrameHistory();
    FrameHistory(const FrameHistory &) = delete;
    FrameHistory &operator=(const FrameHistory &) = delete;

    // Frames held: [begin(), end()).
    uint64_t begin() const { return m_begin; }
    uint64_t end() const { return m_end; }

    // Appends the set's frames, its channel slots 0 .. channelCount - 1, and
    // returns the number of its first frame. Not for readers (see Offer).
    uint64_t Append(const SampleSet &set);

    // The value of a frame's slot: base and current 0..65535, difference
    // -32768..32767. A slot that the frame did not carry reads 0.
    int Value(uint64_t frame, int kind, int slot) const;
    // Lowest and highest value over frames [first, last), a non-empty held range.
    void MinMax(uint64_t first, uint64_t last, int kind, int slot, int &lo, int &hi) const;

    // The frame's sample number.
    uint32_t x(uint64_t frame) const;
    // One past the last frame of the run of never-decreasing sample numbers
    // that holds the frame; a run ends where a number is smaller than the one before.
    uint64_t runEnd(uint64_t frame) const;
    int runCount() const;
    // First frame in [first, last) whose sample number is at least x (last
    // when none); the range must lie within one run.
    uint64_t lowerBound(uint64_t first, uint64_t last, double x) const;

    // Readers. The handler is called with the new first frame when the budget
    // drops blocks that the reader still held.
    int AddReader(std::function<void(uint64_t newBegin)> onDrop);
    void RemoveReader(int reader);
    // The first frame of the set for this reader: appended, or stored already
    // when another reader offered the same set just before.
    uint64_t Offer(int reader, const SampleSet &set);
    // The reader needs no frame before `frame` any more.
    void Release(int reader, uint64_t frame);

    // At most this many bytes held (never below kMinimumBudget).
    void SetBudget(uint64_t bytes);
    uint64_t budget() const { return m_budget; }
    // Frames dropped for the budget since the start, and who is told of a drop
    // (after the readers, with the new total).
    uint64_t droppedFrames() const { return m_droppedFrames; }
    void SetDropNotice(std::function<void(uint64_t droppedFrames)> notice) { m_dropNotice = std::move(notice); }

    uint64_t bytes() const;

private:
    struct Group
    {
        uint16_t lo, hi;  // order-preserving codes
        uint16_t word;    // first 64-bit word, from the stream's start
        uint8_t bits;
    };
    enum Form : uint8_t { kPacked, kBaseMinusCurrent, kCurrentMinusBase };
    struct Stream
    {
        uint64_t word = 0; // first word in the page store
        Form form = kPacked;
        Group groups[kBlockFrames / kGroupFrames];
    };
    struct Block
    {
        int slotCount = 0;
        uint64_t firstWord = 0;
        std::vector<Stream> streams; // kind x slots + slot
    };
    struct NumberRun
    {
        uint64_t frame;
        uint32_t number;
    };
    struct Reader
    {
        int id;
        std::function<void(uint64_t)> onDrop;
        uint64_t needed;  // first frame the reader still needs
        uint64_t offered; // sets offered so far
    };

    static uint16_t Code(int kind, int value) { return kind == 2 ? uint16_t(uint16_t(value) ^ 0x8000u) : uint16_t(value); }
    static int Decode(int kind, uint16_t code) { return kind == 2 ? int(code) - 32768 : int(code); }

    uint16_t *openStream(int kind, int slot) const { return m_open.get() + (size_t(kind) * 32 + slot) * kBlockFrames; }
    uint16_t code(uint64_t frame, int kind, int slot) const;
    static size_t blockBytes(const Block &b);
    uint16_t packed(const Stream &s, uint32_t local) const;
    void closeBlock();
    void packStream(Stream &s, const uint16_t *codes);
    void dropOldestBlock();
    void freeUnneeded();
    void trimToBudget();
    uint64_t word(uint64_t w) const;
    void pushWord(uint64_t value);
    Reader *reader(int id);

    uint64_t m_begin = 0, m_end = 0;
    // Packed blocks, oldest first, then the plain one from m_openFirst on.
    std::deque<Block> m_blocks;
    uint64_t m_blocksFirst = 0;
    uint64_t m_blockBytes = 0;
    std::unique_ptr<uint16_t[]> m_open; // [kind][32 slots][kBlockFrames] codes
    uint64_t m_openFirst = 0;
    uint32_t m_openFrames = 0;
    int m_openSlots = 0;

    // Packed bits in pages of one size; m_pagesFirst is the first page's number.
    static constexpr int kPageWordsBits = 13;
    std::deque<std::unique_ptr<uint64_t[]>> m_pages;
    uint64_t m_pagesFirst = 0;
    uint64_t m_wordsEnd = 0;

    std::deque<NumberRun> m_numbers;
    std::deque<uint64_t> m_falls; // frames whose number is below the one before
    bool m_hasLast = false;
    uint32_t m_lastNumber = 0;

    std::vector<Reader> m_readers;
    int m_nextReader = 1;
    uint64_t m_sets = 0;             // sets appended through Offer
    const SampleSet *m_lastSet = nullptr;
    uint64_t m_lastSetFirst = 0;
    int m_lastSetCount = 0;
    uint32_t m_lastSetNumber = 0;
    uint64_t m_budget = UINT64_MAX;
    uint64_t m_droppedFrames = 0;
    std::function<void(uint64_t)> m_dropNotice;
};
