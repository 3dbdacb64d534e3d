#pragma once

#include <QStringView>

#include <optional>

// Reads a decimal integer the way the dialogs' integer fields do: leading blanks
// are skipped, then an optional sign and at least one digit are taken, and
// whatever follows is ignored. Only the first 64 characters are looked at.
// No digits, or a number outside the signed 32-bit range, gives nothing.
std::optional<int> ScanInteger(QStringView text);
