#pragma once

#include "model/SampleSet.h"

#include <memory>
#include <vector>

// A sample set for the given channel numbers with n samples numbered from
// firstNumber. Values follow the slot and the sample so that any cell can be
// recomputed: base = 1000 + 10 x slot + j, current = 2000 + slot + j,
// difference = slot - j.
inline std::unique_ptr<SampleSet> MakeSampleSet(const std::vector<int> &channels, int n,
                                                uint32_t firstNumber, uint32_t displayMask = 0xFFFFFFFFu)
{
    auto set = std::make_unique<SampleSet>();
    set->displayMask = displayMask;
    set->channelCount = uint8_t(channels.size());
    for (size_t s = 0; s < channels.size(); ++s)
        set->channelNumbers[s] = uint8_t(channels[s]);
    set->sampleCount = n;
    for (int j = 0; j < n; ++j) {
        set->sampleNumbers[j] = firstNumber + uint32_t(j);
        for (size_t s = 0; s < channels.size(); ++s) {
            set->baseValues[s][j] = uint16_t(1000 + 10 * s + j);
            set->currentValues[s][j] = uint16_t(2000 + s + j);
            set->differenceValues[s][j] = int16_t(int(s) - j);
        }
    }
    return set;
}
