#pragma once

#include <array>
#include <cstdint>

// What a finished key test leaves for the percentage combo and the threshold
// write-back: one entry per finished key, in the order the keys were finished.
struct KeyTestResults
{
    static constexpr int kMaxKeys = 32;

    int testedCount = 0;
    std::array<uint8_t, kMaxKeys> testedChannels{};
    std::array<uint16_t, kMaxKeys> results{}; // touch change value; 0 = nothing detected
    uint32_t minimumThreshold = 0;
};
