/*
 * Opens the link once and reports the outcome of the open through whichever out-pointers are
 * given. It then reads until a read returns bytes and passes those bytes to FrameLengthFromProbe.
 */
#include "ProbeFrameLength.h"

#include "acquisition/FrameLengthFromProbe.h"
#include "SerialLink.h"

int ProbeFrameLength(const QString &portName, int32_t baudRate, bool *denied, bool *opened, NetworkFailure *failure)
{
    SerialLink link;
    const bool isOpen = link.Open(portName, baudRate);
    if (denied)
        *denied = link.OpenDenied();
    if (failure)
        *failure = link.OpenFailure();
    if (opened)
        *opened = isOpen;
    if (!isOpen)
        return 0;
    uint8_t buffer[kProbeBufferBytes] = {};
    int got = 0;
    for (int read = 0; read < 5 && got == 0 && link.IsOpen(); ++read)
        got = link.Read(buffer, kProbeBufferBytes);
    link.Close();
    return FrameLengthFromProbe(buffer, got);
}
