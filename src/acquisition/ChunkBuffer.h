#pragma once

#include <cstdint>
#include <memory>

class FrameParser;

// The reader thread's 65536-byte chunk buffer. It keeps the bytes that a
// chunk could not finish (a cut frame, frames past the 128th) at its front and
// asks the next read for correspondingly fewer bytes, so that a chunk never
// holds more than 128 frames' worth and no frame is lost between reads.
// Allocated once per run; nothing is allocated per read.
class ChunkBuffer
{
public:
    static constexpr int kCapacity = 65536;
    static constexpr int kFramesPerChunk = 128;

    explicit ChunkBuffer(FrameParser &parser);

    // Where the next read puts its bytes.
    uint8_t *ReadPosition() { return m_bytes.get() + m_carried; }
    // How many bytes the next read asks for: 128 frames of the probed length or
    // of the largest frame (259 bytes), whichever is more, less what is carried
    // (at least 1).
    int ReadSize(int frameLength) const;
    // Parses the carried bytes followed by `received` new ones at ReadPosition().
    void Received(int received);
    // Bytes waiting for the next read.
    int Carried() const { return m_carried; }
    // Drops the carried bytes: the stream they belonged to is gone.
    void Discard() { m_carried = 0; }
    // At the end of the stream: parses what is carried until only an
    // unfinished frame (or nothing) is left, so frames held back past the
    // 128th of the last chunks are delivered too.
    void DeliverHeldBack();

private:
    FrameParser &m_parser;
    std::unique_ptr<uint8_t[]> m_bytes;
    int m_carried = 0;
};
