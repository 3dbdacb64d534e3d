#include "ChunkBuffer.h"

#include "FrameParser.h"

#include <algorithm>
#include <cstring>

ChunkBuffer::ChunkBuffer(FrameParser &parser)
    : m_parser(parser), m_bytes(new uint8_t[kCapacity]())
{
}

int ChunkBuffer::ReadSize(int frameLength) const
{
    // Never less than 128 of the largest frames: a probe fooled by a short or
    // bogus sync ("55 AA 55 AA 00" gives 4) made reads of 512 bytes, each then
    // waiting for the window's thread, and at 2,000,000 baud 45 % of the frames
    // were lost. More bytes than 128 frames' worth are carried, not lost.
    const int length = std::max(frameLength, FrameFormat::kMaxFrameBytes);
    const int wanted = std::min(length * kFramesPerChunk, kCapacity) - m_carried;
    return std::clamp(wanted, 1, kCapacity - m_carried);
}

void ChunkBuffer::Received(int received)
{
    const int total = m_carried + std::max(received, 0);
    const int consumed = m_parser.ParseChunk(m_bytes.get(), total);
    const int rest = total - consumed;
    if (rest > 0 && consumed > 0)
        std::memmove(m_bytes.get(), m_bytes.get() + consumed, size_t(rest));
    // The parser leaves at most one unfinished frame or 128 frames' worth;
    // a full buffer could only come from a broken parser, and is dropped.
    m_carried = rest < kCapacity ? rest : 0;
}

void ChunkBuffer::DeliverHeldBack()
{
    for (int carried = m_carried; carried > 0; carried = m_carried) {
        Received(0);
        if (m_carried == carried)
            break; // only an unfinished frame is left
    }
}
