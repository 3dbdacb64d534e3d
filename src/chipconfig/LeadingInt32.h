#pragma once

#include <QStringView>

#include <cstdint>

// Reads a typed number the way the page's fields are read: leading blanks skipped,
// an optional sign, then decimal digits up to the first other character. No digits
// read as 0; a number beyond the 32-bit range stops at the nearest limit, so a long
// run of digits can never wrap round into an accepted value.
int32_t LeadingInt32(QStringView text);
