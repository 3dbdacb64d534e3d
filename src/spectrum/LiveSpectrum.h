#pragma once

#include "NoiseSpectrum.h"
#include "keytest/KeyStatus.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct SampleSet;

// The noise spectra of a live run or a replay: keeps each channel's last
// 16384 difference values with whether each lay within a touch (as the key
// status judges it, sample by sample), and computes the shown channels'
// spectra on demand. Fed the sample sets the views get.
class LiveSpectrum
{
public:
    static constexpr int kCapacity = 16384;

    LiveSpectrum();
    ~LiveSpectrum();

    // Starts afresh; `thresholdsKnown` as for the key status (false for a replay).
    void StartRun(bool thresholdsKnown);
    void OnSampleSet(const SampleSet &set);

    // Samples held for the channel number (0 when it has none).
    int Held(int channel) const;
    // The spectra of the channels shown in the latest set, in slot order, over
    // their last `points` samples at `rate` frames per second (1: frequencies
    // in cycles per frame). Channels with fewer samples than a segment get an
    // empty spectrum (segments 0).
    std::vector<KeySpectrum> Compute(int points, double rate);

private:
    struct History
    {
        std::vector<double> values = std::vector<double>(kCapacity);
        std::unique_ptr<bool[]> touched = std::make_unique<bool[]>(kCapacity);
        int next = 0;  // where the next sample goes
        int count = 0; // samples held, up to kCapacity
    };

    KeyStatus m_status;
    std::unique_ptr<SampleSet> m_one; // one frame at a time for the key status
    std::array<std::unique_ptr<History>, 32> m_history; // by channel number
    std::array<bool, 32> m_shown{};
    std::vector<int> m_slotChannels; // channel of each slot of the latest set
    std::unique_ptr<NoiseSpectrum> m_spectrum;
    std::vector<double> m_scratch;
    std::unique_ptr<bool[]> m_scratchTouched = std::make_unique<bool[]>(kCapacity);
};
