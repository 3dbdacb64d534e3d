#pragma once

#include "model/SampleSet.h"

#include <cmath>
#include <cstdint>

// Fills a sample set with the next chunk of a generated run: channels 0 to
// channels-1, slow drifts of the base values, noise, and now and then a key
// press that pulls a channel's current value down for a while.
class GeneratedRun
{
public:
    explicit GeneratedRun(int channels) : m_channels(channels) {}

    void next(SampleSet &set, int n = SampleSet::kMaxSamples)
    {
        set.channelCount = uint8_t(m_channels);
        for (int s = 0; s < m_channels; ++s)
            set.channelNumbers[s] = uint8_t(s);
        set.sampleCount = n;
        for (int j = 0; j < n; ++j, ++m_counter) {
            set.sampleNumbers[j] = m_counter;
            for (int s = 0; s < m_channels; ++s) {
                const double t = double(m_counter);
                const int base = 1500 + 60 * s + int(20 * std::sin(t / (400.0 + 37 * s)));
                const uint32_t press = (m_counter / 300 + uint32_t(s) * 3) % 17;
                const int touch = press == 0 ? 90 + 10 * (s % 4) : 0;
                const int current = base - touch + int(noise() % 9) - 4;
                set.baseValues[s][j] = uint16_t(base);
                set.currentValues[s][j] = uint16_t(current);
                set.differenceValues[s][j] = int16_t(base - current);
            }
        }
        set.sampleCounter = m_counter;
    }

private:
    uint32_t noise()
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return m_seed >> 16;
    }

    int m_channels;
    uint32_t m_counter = 0;
    uint32_t m_seed = 12345;
};
