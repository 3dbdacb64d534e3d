#pragma once

#include <atomic>
#include <cstdint>

// The record through which all acquired data flows: the frames of the latest
// chunk, at most 128, for at most 32 channels. Fixed arrays, reused for every
// chunk; nothing is allocated per frame. Arrays are indexed [slot][sample].
struct SampleSet
{
    static constexpr int kMaxChannels = 32;
    static constexpr int kMaxSamples = 128;

    // One record per page, handed on by reference; never copied.
    SampleSet() = default;
    SampleSet(const SampleSet &) = delete;
    SampleSet &operator=(const SampleSet &) = delete;

    // Bit (channel number mod 32) set: that channel is shown and key-tested.
    // Written by the user-interface thread while the reader reads it.
    std::atomic<uint32_t> displayMask{0xFFFFFFFFu};
    uint8_t channelCount = 0; // 0: channel list not yet known
    uint8_t channelNumbers[kMaxChannels] = {};
    int32_t differenceMode = 0; // 0 base - current, 1 current - base, other: not written
    int32_t compareValue = 0;
    int32_t thresholdsPresent = 0;
    int32_t keyTestAllowed = 0;
    int32_t minimumThreshold = 0;
    // Byte 6 and the chip identifier of the run's first frame; -1 until known.
    int32_t frameType = -1;
    int32_t chipId = -1;
    int32_t sampleCount = 0;
    uint32_t sampleCounter = 0;
    uint32_t sampleNumbers[kMaxSamples] = {};
    uint16_t currentValues[kMaxChannels][kMaxSamples] = {};
    uint16_t baseValues[kMaxChannels][kMaxSamples] = {};
    uint16_t deviceThresholds[kMaxChannels] = {};
    int16_t differenceValues[kMaxChannels][kMaxSamples] = {};

    bool channelShown(int slot) const
    {
        return (displayMask.load(std::memory_order_relaxed) >> (channelNumbers[slot] % 32)) & 1u;
    }
};
