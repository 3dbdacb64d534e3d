#pragma once

#include <array>
#include <cstdint>
#include <optional>

struct ChipDefinition;
struct KeyTestResults;
struct SampleSet;

// The threshold that a key's dashed line on the live charts marks, chosen per
// channel number from what three parts said last, in this order:
//  1. the device's own threshold, while the run's frames carry thresholds;
//  2. the configuration page's threshold of an enabled channel of the chip it
//     shows (the chip table owns it; the page tells on every change);
//  3. the key test's suggestion for a key it measured.
// No widgets: the waveform view draws what this chooses.
class ChartThresholds
{
public:
    static constexpr int kChannels = 32;

    enum class Source { None, Device, Configured, Suggested };
    struct Choice
    {
        Source source = Source::None;
        int value = 0;
        bool operator==(const Choice &) const = default;
    };

    // Each sample set of a live run: its channels' device thresholds when its
    // frames carry them (none when they do not), and how it forms the
    // difference. A replayed file carries no device thresholds (see
    // SetDeviceThresholdsKnown). True when anything the lines show changed.
    bool TakeSampleSet(const SampleSet &set);
    // False while the sets come from a file: the set's threshold fields then
    // hold whatever the last live run left.
    bool SetDeviceThresholdsKnown(bool known);
    // The run ended: its device thresholds end with it.
    bool ForgetDevice();
    // The chip record the configuration page shows, or null for none.
    bool SetConfigured(const ChipDefinition *chip);
    // The key test's results and the percentage its suggestions are taken at.
    bool SetSuggested(const KeyTestResults &results, int percent);

    Choice For(int channel) const;
    // 0 base - current, 1 current - base, other: the run forms no difference.
    int DifferenceMode() const { return m_differenceMode; }
    // Changes whenever a choice or the difference mode may have changed.
    uint64_t Revision() const { return m_revision; }

private:
    using PerChannel = std::array<std::optional<int>, kChannels>;
    bool replace(PerChannel &kept, const PerChannel &now);

    PerChannel m_device, m_configured, m_suggested;
    bool m_deviceKnown = true;
    int m_differenceMode = 1;
    uint64_t m_revision = 0;
};

// Where a key's threshold lies among base and current values (the combined
// layout draws no differences): the current value at which the difference
// from `base` reaches the threshold; none when the run forms no difference.
std::optional<double> CurrentAtThreshold(double base, int threshold, int differenceMode);
