#pragma once

#include <cstdint>

// The baud list of the debugging page, in the order of its combo.
inline constexpr int32_t kBaudRates[] = {9600,   19200,  38400,  57600,   115200,
                                         125000, 250000, 500000, 1000000, 2000000};
inline constexpr int kBaudRateCount = int(sizeof kBaudRates / sizeof kBaudRates[0]);

// The list entry of `rate`; a rate not in the list gives entry 0 (9600).
inline int BaudListIndex(int32_t rate)
{
    for (int i = 0; i < kBaudRateCount; ++i) {
        if (kBaudRates[i] == rate)
            return i;
    }
    return 0;
}
