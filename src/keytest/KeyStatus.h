#pragma once

#include "model/SampleSet.h"

#include <array>
#include <cstdint>

// Each channel's touch state, noise and signal-to-noise ratio while a run goes
// on, fed the sample sets the views get (any number of frames per set).
//
// Touch: a channel is touched from the first difference at or above its touch
// level until a difference falls below the level less a quarter of it, so that
// noise around the level does not flicker. The level is the device threshold
// of the channel's slot when the frames carry thresholds and the run can trust
// them (a live run), otherwise the set's compare value; a level of 0 or below
// judges no touch at all.
//
// Noise: peak-to-peak and standard deviation of the difference over the last
// 128 untouched samples. The 16 samples before a touch and the 16 after it are
// left out as well: a finger's approach and lift are neither noise nor touch.
//
// Peak touch change: the largest mean (truncated) of 16 consecutive touched
// samples of one touch since the start or the last reset; SNR is that peak over
// the noise's peak-to-peak (0 counting as 1), none until the first such mean.
//
// Channels outside the display mask are not fed (their figures stand still).
class KeyStatus
{
public:
    static constexpr int kNoiseWindow = 128;
    static constexpr int kPeakWindow = 16;
    static constexpr int kEdgeGuard = 16;

    // Where the touch level of the run comes from.
    enum class LevelSource
    {
        DeviceThresholds, // the frames' device thresholds, per channel
        CompareValue,     // the run's compare value, the same for every channel
    };

    // What one tile shows. Figures that are not known yet are negative.
    struct Channel
    {
        int channel = 0;          // channel number
        bool shown = true;        // in the display mask of the latest set
        int difference = 0;       // latest difference
        bool hasSample = false;   // fed at least one sample
        int level = 0;            // touch level in force; 0 or below: none
        bool touched = false;
        int noiseSamples = 0;     // untouched samples in the noise window, up to 128
        int noisePeakToPeak = -1; // -1 until the first noise sample
        double noiseStdDev = -1;  // population standard deviation
        int peak = -1;            // peak touch change; -1 until the first 16-sample mean
        int snrTenths = -1;       // SNR in tenths, rounded; -1: "-"
        uint32_t touchCount = 0;
    };

    // Starts afresh: no channels, no figures. `thresholdsKnown` is false for a
    // replay, whose data file does not hold the device thresholds.
    void StartRun(bool thresholdsKnown);
    void OnSampleSet(const SampleSet &set);
    // "清零统计": peaks and touch counts start again; noise and touch states stay.
    void ResetStatistics();
    // The run has ended: no channel stays lit.
    void ReleaseAll();

    int ChannelCount() const { return m_count; }
    Channel ChannelStatus(int slot) const;
    LevelSource Source() const { return m_source; }
    bool ThresholdsKnown() const { return m_thresholdsKnown; }

private:
    struct Slot
    {
        int16_t difference = 0;
        bool hasSample = false;
        bool touched = false;
        bool shown = true;
        int32_t level = 0;
        uint32_t touchCount = 0;
        int32_t peak = -1;
        // Touched samples of the current touch: the last 16 and their sum.
        std::array<int16_t, kPeakWindow> touch{};
        uint32_t touchRun = 0;
        int32_t touchSum = 0;
        // Untouched samples wait here until kEdgeGuard more untouched samples
        // followed, so that a touch can still take them back.
        std::array<int16_t, kEdgeGuard> pending{};
        int pendingCount = 0;
        int pendingHead = 0;
        int quietToSkip = 0; // samples after a release that are not noise yet
        std::array<int16_t, kNoiseWindow> noise{};
        int noiseCount = 0;
        int noiseHead = 0;
    };

    void startChannels(const SampleSet &set);
    void feed(Slot &slot, int16_t d, int32_t level);
    void addNoise(Slot &slot, int16_t d);

    std::array<Slot, SampleSet::kMaxChannels> m_slots;
    std::array<uint8_t, SampleSet::kMaxChannels> m_channels{};
    int m_count = 0;
    bool m_thresholdsKnown = true;
    LevelSource m_source = LevelSource::CompareValue;
};
