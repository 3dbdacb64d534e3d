#pragma once

#include <cstdint>
#include <fstream>
#include <unistd.h>

// Resident bytes of this process (Linux), for memory per value figures.
inline uint64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * uint64_t(sysconf(_SC_PAGESIZE));
}
