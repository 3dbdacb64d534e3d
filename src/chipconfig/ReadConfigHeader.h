#pragma once

#include "ChipDefinition.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
#include <optional>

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

// The values a header holds, each only when its define is there: per channel
// the enable digit and the threshold, per option (in page slot order, every
// option of the record) its value. Read as ReadConfigHeader reads them, the
// threshold with all its digits.
struct HeaderValues
{
    std::array<std::optional<int>, kChannelCount> enable;
    std::array<std::optional<double>, kChannelCount> threshold;
    QVector<std::optional<double>> options;
};
HeaderValues ReadHeaderValues(const QString &text, const ChipDefinition &record);
