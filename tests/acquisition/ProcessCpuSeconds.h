#pragma once

#include <ctime>

// CPU time used by every thread of this process so far. A test compares two
// readings to tell an idle thread from one that spins: unlike wall time, it
// does not grow while a busy machine keeps the process waiting.
inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
