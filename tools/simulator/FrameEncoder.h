#pragma once

#include <cstdint>
#include <vector>

// One acquisition frame as a target sends it.
struct FrameSpec
{
    int frameType = 2;
    uint32_t slotMask = 0;           // bit i: slot i is active
    std::vector<uint8_t> slotTable;  // channel number per slot (N = its size)
    std::vector<uint16_t> base;      // one per active channel, in slot order
    std::vector<uint16_t> current;   // same count as base
    std::vector<uint16_t> thresholds; // empty: the frame carries none
    uint16_t chipId = 0;
};

// The frame's bytes: sync, n, 0, type, mask, N, slot table, value blocks,
// chip identifier, checksum. A frame longer than 259 bytes cannot be sent:
// its length byte would wrap; the result is then empty.
std::vector<uint8_t> EncodeFrame(const FrameSpec &spec);

// Frame types without the device threshold block.
inline bool FrameTypeCarriesThresholds(int frameType)
{
    return frameType != 0 && frameType != 1;
}
