/*
 * Returns the first sync's length byte plus four, searching only where that length byte lies
 * inside the buffer.
 */
#include "FrameLengthFromProbe.h"

#include "FrameParser.h"

int FrameLengthFromProbe(const uint8_t *bytes, int size)
{
    for (int i = 0; i + 4 < size; ++i) {
        if (bytes[i] == FrameFormat::kSync[0] && bytes[i + 1] == FrameFormat::kSync[1]
            && bytes[i + 2] == FrameFormat::kSync[2] && bytes[i + 3] == FrameFormat::kSync[3])
            return bytes[i + 4] + 4;
    }
    return 0;
}
