/*
 * Turns the machine's memory or a setting's text into a byte budget for the frame history, never
 * below FrameHistory::kMinimumBudget.
 */
#include "HistoryBudget.h"

#include "FrameHistory.h"

#include "platform/PhysicalMemory.h"

#include <algorithm>

uint64_t DefaultHistoryBudget()
{
    const uint64_t physical = PhysicalMemoryBytes();
    if (physical == 0)
        return uint64_t(1) << 30;
    // E.g. 16 GiB of memory gives 4 GiB.
    return std::max(physical / 4, FrameHistory::kMinimumBudget);
}

uint64_t HistoryBudgetFromText(const QString &mebibytes)
{
    const QString text = mebibytes.trimmed();
    // At most 12 digits keeps the value below 10^12, so value << 20 stays under 2^64.
    bool ok = !text.isEmpty() && text.size() <= 12;
    for (QChar c : text)
        ok = ok && c >= u'0' && c <= u'9';
    const uint64_t value = ok ? text.toULongLong() : 0;
    if (value == 0)
        return DefaultHistoryBudget();
    return std::max(value << 20, FrameHistory::kMinimumBudget);
}
