#pragma once

#include "LinkHealth.h"
#include "PortAccess.h"

#include <QString>

#include <cstdint>

// The texts of the debugging page's status line, made on the user-interface
// thread from the reader's counters. Times are local clock times (HH:mm:ss).

struct LinkRates
{
    double framesPerSecond = 0;
    double bytesPerSecond = 0;
};
// Frames and bytes per second between two snapshots `elapsedMs` apart.
LinkRates RatesBetween(const LinkHealth::Snapshot &before, const LinkHealth::Snapshot &now, int64_t elapsedMs);

// "正在连接 /dev/ttyUSB0：第 3 次，共 10 次"
QString ConnectingText(const QString &port, int attempt, int attempts);
// The adapter is being told to supply the target (power choice 0 or 1).
QString ProgrammingAdapterText(int powerChoice);
// During a live run: rates, good frames, bad checksums, skipped bytes, the
// recording file's name (empty: not recording) and, after a return of the
// port, how many returns there were and when the last drop and return were.
QString LiveLinkText(const LinkHealth::Snapshot &now, const LinkRates &rates, const QString &recordingFile);
// The port is gone since `lostAtMs`; the run waits for it.
QString LostLinkText(const QString &port, int64_t lostAtMs);
// After the stop: what the run received in all.
QString StoppedLinkText(const LinkHealth::Snapshot &last);
// While a replay runs: "回放中 · 135423 帧 · 27 %".
QString ReplayProgressText(uint64_t frames, int percent);
// After a replay: frames replayed and lines that did not hold their header's fields.
QString ReplaySummaryText(uint64_t frames, uint64_t misfitLines);
// The port exists but this user may not open it: who owns it, and what to do
// (join its group, log in again when already in it, or a udev rule when only
// its owner may open it).
QString PortPermissionText(const QString &port, const PortAccess &access);
// The port opened but no frame came during the probe.
QString SilentPortText(const QString &port);
// The adapter was found but may not be written to.
QString AdapterPermissionText();

// The group that owns a serial port's device file (following links), or
// "dialout" when it cannot be told: the usual serial group on Debian.
QString SerialPortGroup(const QString &port);
