#pragma once

#include "model/SampleSet.h"

#include <memory>
#include <random>

// A 32-channel sample set as a real target fills it: fixed base values per
// channel, current values with normal noise (sigma 6), numbered from
// `firstNumber`. The same seed every time, so runs compare.
inline std::unique_ptr<SampleSet> RealisticSet(int frames, uint32_t firstNumber = 0)
{
    constexpr int kChannels = 32;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 6);
    auto set = std::make_unique<SampleSet>();
    set->channelCount = kChannels;
    for (int c = 0; c < kChannels; ++c)
        set->channelNumbers[c] = uint8_t(c);
    set->sampleCount = frames;
    for (int f = 0; f < frames; ++f) {
        set->sampleNumbers[f] = firstNumber + uint32_t(f);
        for (int c = 0; c < kChannels; ++c) {
            const uint16_t base = uint16_t(1800 + 37 * c);
            const uint16_t current = uint16_t(base + int(noise(random)));
            set->baseValues[c][f] = base;
            set->currentValues[c][f] = current;
            set->differenceValues[c][f] = int16_t(current - base);
        }
    }
    return set;
}
