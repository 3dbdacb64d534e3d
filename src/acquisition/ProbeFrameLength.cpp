/*
 * Opens the port, reports through `denied` whether the open was refused, makes up to five reads
 * until one returns bytes, closes the port and derives the frame length from what arrived. It
 * returns 0 when the port cannot be opened.
 */
#include "ProbeFrameLength.h"

#include "FrameLengthFromProbe.h"
#include "platform/SerialLink.h"

int ProbeFrameLength(const QString &portName, int32_t baudRate, bool *denied)
{
    SerialLink link;
    const bool opened = link.Open(portName, baudRate);
    // `denied` is written before the open result is checked, so the caller learns it on failure
    // too.
    if (denied)
        *denied = link.OpenDenied();
    if (!opened)
        return 0;
    uint8_t buffer[kProbeBufferBytes] = {};
    int got = 0;
    // The loop stops early once bytes arrive or the link closes. If nothing ever arrives,
    // FrameLengthFromProbe gets a count of 0.
    for (int read = 0; read < 5 && got == 0 && link.IsOpen(); ++read)
        got = link.Read(buffer, kProbeBufferBytes);
    link.Close();
    return FrameLengthFromProbe(buffer, got);
}
