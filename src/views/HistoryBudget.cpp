#include "HistoryBudget.h"

#include "FrameHistory.h"

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

uint64_t DefaultHistoryBudget()
{
    uint64_t physical = 0;
#ifdef Q_OS_WIN
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status))
        physical = status.ullTotalPhys;
#else
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        physical = uint64_t(pages) * uint64_t(pageSize);
#endif
    if (physical == 0)
        return uint64_t(1) << 30;
    return std::max(physical / 4, FrameHistory::kMinimumBudget);
}

uint64_t HistoryBudgetFromText(const QString &mebibytes)
{
    const QString text = mebibytes.trimmed();
    bool ok = !text.isEmpty() && text.size() <= 12;
    for (QChar c : text)
        ok = ok && c >= u'0' && c <= u'9';
    const uint64_t value = ok ? text.toULongLong() : 0;
    if (value == 0)
        return DefaultHistoryBudget();
    return std::max(value << 20, FrameHistory::kMinimumBudget);
}
