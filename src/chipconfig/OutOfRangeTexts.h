#pragma once

#include "ChipDefinition.h"

#include <QString>

#include <functional>

// What the configuration page says when a typed value is outside its range,
// so that a value on the page is never silently replaced by another in the
// exported file.

// The first enabled channel whose typed threshold the chip does not take, and
// the refusal naming the channel and the range, as kelvra-cli export does.
struct ThresholdRefusal
{
    int channel = -1; // -1: every enabled threshold is in range
    QString text;
};
ThresholdRefusal FindThresholdOutOfRange(const ChipDefinition &chip,
                                         const std::function<QString(int channel)> &typedThreshold);

// A numeric option typed outside its range, put back to `restored`.
QString OptionOutOfRangeText(const ConfigItem &item, const QString &typed, const QString &restored);
