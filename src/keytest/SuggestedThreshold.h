#pragma once

#include <cstdint>

// The threshold suggested for a touch change value at a percentage from 1 to
// 100 (the combo offers 40, 50 and 60); any other percentage (none taken)
// suggests 0. Integer arithmetic, truncating: 40 % is 2 x change / 5.
constexpr uint32_t SuggestedThreshold(uint32_t touchChange, int percent)
{
    if (percent < 1 || percent > 100)
        return 0;
    return uint32_t(uint64_t(touchChange) * uint64_t(percent) / 100u);
}
