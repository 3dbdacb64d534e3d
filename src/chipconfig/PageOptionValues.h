#pragma once

#include "ChipDefinition.h"

#include <QString>
#include <QStringView>

// How the configuration page shows a chip's options and what its export takes
// from them: the one rule the page and kelvra-cli export share, so both write
// the same header for the same choices.

// The page has this many option slots; options beyond them are not shown.
constexpr int kOptionSlotCount = 20;

// The entry a list option shows: the last choice whose value is the option's
// CurrentValue, else the first; -1 when it has no choices.
int ShownChoice(const ConfigItem &item);
// A value truncated toward zero for display. A header may hold any run of
// digits; beyond 64 bits the value stops at the nearest limit rather than wrap.
qint64 TruncatedValue(double value);
// The text a numeric option's entry shows: CurrentValue truncated toward zero.
QString ShownNumber(const ConfigItem &item);

// What the export writes for the option in `slot` whose list shows `choice` or
// whose number entry holds `numberText` (read as the page reads a typed number,
// so at most 2147483647). An option without an entry (label only, beyond the
// last slot, a list without choices) keeps the value its header was read with.
double OptionExportValue(const ConfigItem &item, int slot, int choice, QStringView numberText);

// Every option's ExportValue as the page exports it right after showing the
// chip: the start from which kelvra-cli applies its changes.
void TakeShownValues(ChipDefinition &chip);
