/*
 * Serializes a FrameSpec into the bytes a target sends: a fixed sync-and-header prefix, big-endian
 * 16-bit value blocks, the chip id, and a 16-bit checksum.
 */
#include "FrameEncoder.h"

#include <cstddef>

namespace {

void put16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

} // namespace

std::vector<uint8_t> EncodeFrame(const FrameSpec &spec)
{
    // The length byte at index 4 is a placeholder, filled in once the size is known.
    std::vector<uint8_t> out{0x55, 0xAA, 0x55, 0xAA, 0, 0, uint8_t(spec.frameType)};
    out.push_back(uint8_t(spec.slotMask >> 24));
    out.push_back(uint8_t(spec.slotMask >> 16));
    out.push_back(uint8_t(spec.slotMask >> 8));
    out.push_back(uint8_t(spec.slotMask));
    out.push_back(uint8_t(spec.slotTable.size()));
    out.insert(out.end(), spec.slotTable.begin(), spec.slotTable.end());
    for (uint16_t v : spec.base)
        put16(out, v);
    for (uint16_t v : spec.current)
        put16(out, v);
    for (uint16_t v : spec.thresholds)
        put16(out, v);
    const std::size_t n = out.size();
    if (n > 255)
        return {};
    out[4] = uint8_t(n);
    put16(out, spec.chipId);
    uint32_t sum = 0;
    // Sums from the length byte through the two chip-id bytes, skipping the sync; with n = 33 that
    // is out[4]..out[34]. The low 16 bits are then XORed with 0x55AA.
    for (std::size_t i = 4; i <= n + 1; ++i)
        sum += out[i];
    put16(out, uint16_t(sum ^ 0x55AA));
    return out;
}
