#pragma once

#include <functional>

class QObject;

// Calls `close` in the event loop when the program is asked to end from outside
// (SIGTERM from a logout, `kill` or a service manager; SIGINT from a terminal),
// so the window closes as through its close box: a run is stopped and the bench
// is remembered instead of being lost. Lives as long as `owner`. Where the
// system has no such signals, nothing happens.
void CloseOnTerminationSignals(QObject *owner, const std::function<void()> &close);

// A write past the file size limit (`ulimit -f`) ends the writer with SIGXFSZ
// unless it is ignored; ignored, the write fails with "File too large" and is
// handled as on a full disk (the journal stops, an output file is refused and
// its scratch file removed). Called first thing in each program's main().
void IgnoreFileSizeLimitSignal();
