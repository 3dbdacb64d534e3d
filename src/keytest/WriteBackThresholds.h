#pragma once

#include "KeyTestResults.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// Writing the key test's suggested thresholds into a touch library config
// header. Only finished keys with a result (not 0) take part.

// The threshold define of a channel as the write-back finds it:
// "(define\s+TKLib_TK<n>_F_THRESHOLD\s+)" followed by a decimal number, or by
// a hexadecimal literal taken whole (so "0x40" is replaced as one number
// instead of leaving "x40" behind its first digit).
QString ThresholdWriteBackPattern(int channel);

// The percentage typed or chosen in the key test's combo: a whole number from 1
// to 100, blanks and one "%" after it allowed ("45%", " 45 "); 0 for anything else.
int TypedPercent(const QString &text);

// The first finished key whose suggestion (at `percent`, SuggestedThreshold)
// is below the minimum threshold (unsigned comparison), or -1 when there is none.
int FirstKeyBelowMinimum(const KeyTestResults &results, int percent);

struct PatchedThresholds
{
    QByteArray text;
    bool found = false; // at least one tested channel's define was there
    int channels = 0;   // tested channels whose defines were patched
    QVector<int> channelList; // those channels, in test order
};

// Every define of every tested channel gets that key's suggestion, with the
// spacing of the channel's first define. Text (LF line ends) in and out.
PatchedThresholds PatchThresholds(const QByteArray &text, const KeyTestResults &results, int percent);

enum class WriteBackOutcome {
    NotRead,      // the file could not be read: nothing happened
    NothingFound, // no tested channel's define: the file was left untouched
    NotWritten,   // it could not be written: the old file stays intact
    Saved,
};

// Reads the file as text (CR LF to LF; ReadUserFile refuses what is no regular
// file or over 16 MiB), patches it and, when a define was found, replaces it
// with the result written with CR LF line ends (WriteUserFile: whole or not at
// all). `reason` says why after NotRead and NotWritten; `note` what the user
// should know of a save (UserFileWriter::Note); `patched` receives the text
// written and the channels patched, so the chip table can take them.
WriteBackOutcome WriteBackThresholds(const QString &path, const KeyTestResults &results, int percent,
                                     QString *reason = nullptr, QString *note = nullptr,
                                     PatchedThresholds *patched = nullptr);

// "保存阈值成功!" with the file's name and the number of channels written.
QString SavedThresholdsText(const QString &path, int channels);
