#pragma once

#include <cstdint>

// The channel-count probe's verdict on the bytes it read: the length n + 4 of
// the first frame whose sync is followed by its length byte within the buffer,
// or 0 when there is none (a sync in the last four bytes is not taken).
int FrameLengthFromProbe(const uint8_t *bytes, int size);

constexpr int kProbeBufferBytes = 260;
