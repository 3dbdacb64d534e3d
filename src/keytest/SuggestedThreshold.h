#pragma once

#include <cstdint>

// The threshold suggested for a touch change value by the entry of the
// percentage combo: 0 "40%", 1 "50%", 2 "60%"; any other entry (none
// selected) suggests 0. Integer arithmetic, truncating.
constexpr uint32_t SuggestedThreshold(uint32_t touchChange, int entry)
{
    switch (entry) {
    case 0:
        return 2 * touchChange / 5;
    case 1:
        return touchChange / 2;
    case 2:
        return 3 * touchChange / 5;
    default:
        return 0;
    }
}
