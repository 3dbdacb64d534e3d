/*
 * Copies one SampleSet into another field by field, because the type cannot be copied otherwise.
 * The atomic display mask is loaded and stored with relaxed ordering, so the copy takes whatever
 * value it has at that moment.
 */
#include "CopySampleSet.h"

#include <cstring>

void CopySampleSet(const SampleSet &from, SampleSet &to)
{
    to.displayMask.store(from.displayMask.load(std::memory_order_relaxed), std::memory_order_relaxed);
    to.channelCount = from.channelCount;
    // All kMaxChannels entries are copied, not only channelCount of them, so slots past the count
    // also match the source.
    std::memcpy(to.channelNumbers, from.channelNumbers, sizeof to.channelNumbers);
    to.differenceMode = from.differenceMode;
    to.compareValue = from.compareValue;
    to.thresholdsPresent = from.thresholdsPresent;
    to.keyTestAllowed = from.keyTestAllowed;
    to.minimumThreshold = from.minimumThreshold;
    to.frameType = from.frameType;
    to.chipId = from.chipId;
    to.sampleCount = from.sampleCount;
    to.sampleCounter = from.sampleCounter;
    // Whole arrays: a few microseconds a set, and nothing a receiver reads is left behind.
    std::memcpy(to.sampleNumbers, from.sampleNumbers, sizeof to.sampleNumbers);
    std::memcpy(to.currentValues, from.currentValues, sizeof to.currentValues);
    std::memcpy(to.baseValues, from.baseValues, sizeof to.baseValues);
    std::memcpy(to.deviceThresholds, from.deviceThresholds, sizeof to.deviceThresholds);
    std::memcpy(to.differenceValues, from.differenceValues, sizeof to.differenceValues);
}
