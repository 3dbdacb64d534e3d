#pragma once

#include <cstdint>

class FrameParser;
class QIODevice;

// Decodes a raw byte capture of the serial stream (as a serial logger or the
// simulator's --raw writes it) with the frame rules of a live run: the first
// frame decides the run's type and channel list, bad checksums are skipped by
// their declared length, and frames cut between reads are carried over, so
// every good frame is delivered once. The capture is read in chunks of the
// first frame's length x 128 bytes, like the live reader's reads; the parser
// delivers through its sink (a DataFileSink writes the data file).
struct CaptureDecodeResult
{
    uint64_t bytesRead = 0;
    bool readFailed = false; // the device reported an error before its end
};
CaptureDecodeResult DecodeCapture(QIODevice &capture, FrameParser &parser);
