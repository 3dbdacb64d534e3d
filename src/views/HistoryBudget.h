#pragma once

#include <QString>

#include <cstdint>

// How much memory the views' frame history may hold.

// A quarter of the machine's physical memory (1 GiB when it cannot be told).
uint64_t DefaultHistoryBudget();

// The budget for a setting in mebibytes: a positive decimal number (blanks
// around it allowed) gives that many MiB, but never less than the history's
// least; anything else (empty, not a number, 0) gives the default.
uint64_t HistoryBudgetFromText(const QString &mebibytes);
