#pragma once

#include "acquisition/NetworkAddress.h"

#include <QString>

#include <cstdint>

// One attempt of the channel-count probe: opens the port, reads up to 5 times
// up to 260 bytes (stopping at the first read that returns anything), closes
// the port, and returns the length n + 4 of the first frame whose sync and
// length byte it saw, or 0. Blocks for up to about 1.25 s: call it off the
// user-interface thread.
// `denied`, when given, tells whether the port could not be opened for lack
// of permission; `opened`, whether it opened (a silent port then returns 0);
// `failure`, why a network link did not connect (empty otherwise).
int ProbeFrameLength(const QString &portName, int32_t baudRate, bool *denied = nullptr, bool *opened = nullptr,
                     NetworkFailure *failure = nullptr);
