#include "DecodeCapture.h"

#include "ChunkBuffer.h"
#include "FrameLengthFromProbe.h"
#include "FrameParser.h"

#include <QIODevice>

CaptureDecodeResult DecodeCapture(QIODevice &capture, FrameParser &parser)
{
    CaptureDecodeResult result;
    parser.BeginLiveRun();
    ChunkBuffer chunk(parser);
    // The first read is the probe's; the frame length it finds sizes the rest.
    int frameLength = 0;
    while (true) {
        const int wanted = frameLength ? chunk.ReadSize(frameLength) : kProbeBufferBytes;
        const qint64 got = capture.read(reinterpret_cast<char *>(chunk.ReadPosition()), wanted);
        if (got < 0) {
            result.readFailed = true;
            break;
        }
        if (got == 0)
            break;
        result.bytesRead += uint64_t(got);
        if (!frameLength)
            frameLength = FrameLengthFromProbe(chunk.ReadPosition(), int(got));
        if (!frameLength)
            frameLength = FrameFormat::kMaxFrameBytes; // garbage first: any size will do
        chunk.Received(int(got));
    }
    // Frames held back past the 128th of the last chunks.
    for (int carried = chunk.Carried(); carried > 0; carried = chunk.Carried()) {
        chunk.Received(0);
        if (chunk.Carried() == carried)
            break; // only an unfinished frame is left
    }
    return result;
}
