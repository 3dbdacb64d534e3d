#pragma once

#include "ChipDefinition.h"

#include <QByteArray>
#include <QString>

// Reads a config header file as text (CR LF becomes LF) and decodes it as UTF-8,
// invalid sequences becoming replacement characters. False, saying why, when it
// is refused (no regular file, over 16 MiB) or cannot be read.
bool ReadConfigHeaderFile(const QString &path, QString *text, QString *reason = nullptr);
QString DecodeConfigHeader(const QByteArray &bytes);

// Fills the record from a decoded header: for each channel whether the header
// offers it, its enable digit and its threshold, and the CurrentValue of every
// option. Only the first match of each define counts. A channel without an enable
// define is neither offered nor enabled; a missing threshold or option define
// leaves the earlier value, and so does a search the regex library gives up on.
void ReadConfigHeader(const QString &text, ChipDefinition &record);
