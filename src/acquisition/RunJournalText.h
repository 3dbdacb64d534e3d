#pragma once

#include "RunJournalReader.h"

#include <QString>

#include <cstdint>

// The texts that show journals to the user: the command line's list, the
// items of "最近的运行" and the status line while a run is reopened.

// Text from a journal's header (its port above all, which names whatever the
// run was given) as printable text: control characters, terminal escape
// sequences included, and other unprintable ones become \xNN or \u{NNNN}, a
// backslash "\\", so nothing reaches a terminal or a menu but plain text.
QString PrintableText(const QString &text);

// "0:07", "1:05:09"
QString RunDurationText(int64_t ms);
// For kelvra-cli runs list: start (local time), duration, port, baud rate,
// frames, size, and whether it was cut off or never ended.
QString RunSummaryLine(const RunJournalSummary &summary);
// An item of "最近的运行": start, duration, port and frames.
QString RecentRunCaption(const RunJournalSummary &summary);
// While a run is reopened: its name and how far.
QString ReopeningRunText(const QString &name, qint64 bytesRead, qint64 bytesTotal);
// After a reopened run: the frames, and where a damaged journal stopped.
QString ReopenedRunText(uint64_t frames, bool damaged, qint64 stoppedAt, qint64 fileBytes);
// During a live run whose journal stopped: why.
QString JournalStoppedText(const QString &reason);
