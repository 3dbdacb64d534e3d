#pragma once

#include "LinkHealth.h"
#include "RunFlags.h"
#include "model/SampleSet.h"
#include "model/SampleSink.h"
#include "chipconfig/ChipTable.h"

#include <cstdint>
#include <functional>
#include <optional>

// The acquisition frame on the wire (big-endian):
//   0  sync 55 AA 55 AA     4  n: the frame is n + 4 bytes    6  frame type
//   7  slot mask (32 bits)  11 N: slot count                  12 slot table (N bytes)
//   then C base values, C current values and, for types other than 0 and 1,
//   C device thresholds (16 bits each); at n the chip identifier; at n + 2 the
//   checksum = (sum of bytes 4 .. n + 1) mod 65536 xor 0x55AA.
namespace FrameFormat {
constexpr uint8_t kSync[4] = {0x55, 0xAA, 0x55, 0xAA};
constexpr int kMaxFrameBytes = 259;
constexpr int kHeaderBytes = 12;
constexpr uint16_t kChecksumMask = 0x55AA;
} // namespace FrameFormat

// Decodes chunks of the serial stream into the debugging page's sample set and
// delivers each filled set once through the sink. Runs on the reader thread.
//
// Unlike a parser that sees each chunk in isolation, ParseChunk reports how far
// it got: a frame that the chunk's end cuts, a sync still waiting for its
// length byte, and frames past the 128th are left for the caller to pass again
// at the front of the next chunk (ChunkBuffer does this). So every frame with a
// good checksum is delivered exactly once and numbered without gaps.
class FrameParser
{
public:
    // Chip-derived values for frame types above 3, by chip identifier.
    using ChipLookup = std::function<std::optional<ChipTable::StreamFacts>(int32_t chipId)>;

    // `chips` defaults to ChipTable::instance().findByChipId (first chip in key order).
    FrameParser(SampleSet &set, RunFlags &flags, SampleSink &sink, ChipLookup chips = {});

    // State at the start of a live run: channel count 0, sample counter 0, the
    // first-frame and panel-refresh flags set. The type-derived fields keep
    // their values until the first frame is found. Call while no run is active.
    void BeginLiveRun();

    // Parses `count` bytes (0 is allowed) and, when at least one good frame was
    // found, delivers the sample set. Returns the number of bytes consumed; the
    // bytes [returned, count) must be passed again before the next bytes.
    int ParseChunk(const uint8_t *data, int count);

    SampleSink &sink() const { return m_sink; }

    // Counts good frames, frames with a bad checksum and bytes skipped while
    // looking for a sync into `health` (null: nothing is counted).
    void SetHealth(LinkHealth *health) { m_health = health; }

private:
    void ApplyFrameType(const uint8_t *frame, int n);
    bool DecodeFrame(const uint8_t *frame, int n);
    void Deliver();

    SampleSet &m_set;
    RunFlags &m_flags;
    SampleSink &m_sink;
    ChipLookup m_chips;
    LinkHealth *m_health = nullptr;
};

// The 16-bit checksum test of a frame whose n + 4 bytes start at `frame`.
bool FrameChecksumOk(const uint8_t *frame, int n);
