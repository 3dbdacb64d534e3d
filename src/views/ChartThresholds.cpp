/*
 * Keeps one per-channel threshold table for each of three sources and answers For() with the first
 * set entry in device, configured, suggested order. Each setter rebuilds its whole table from its
 * input and passes it to replace(). replace() bumps the revision only when the table differs, so
 * callers can redraw on a true return or on a new Revision().
 */
#include "ChartThresholds.h"

#include "chipconfig/ChipDefinition.h"
#include "keytest/KeyTestResults.h"
#include "keytest/SuggestedThreshold.h"
#include "model/SampleSet.h"

#include <algorithm>

bool ChartThresholds::replace(PerChannel &kept, const PerChannel &now)
{
    // Equal tables leave the revision alone, so repeating the same input causes no redraw.
    if (kept == now)
        return false;
    kept = now;
    ++m_revision;
    return true;
}

bool ChartThresholds::TakeSampleSet(const SampleSet &set)
{
    // Built fresh for every set, so channels the set omits, or a set without thresholds, clear
    // their device entries. Channel numbers fold modulo 32, and a repeated number keeps its last
    // value.
    PerChannel device;
    if (m_deviceKnown && set.thresholdsPresent == 1) {
        const int c = std::clamp(int(set.channelCount), 0, SampleSet::kMaxChannels);
        for (int s = 0; s < c; ++s)
            device[set.channelNumbers[s] % kChannels] = int(set.deviceThresholds[s]);
    }
    bool changed = replace(m_device, device);
    if (set.differenceMode != m_differenceMode) {
        m_differenceMode = set.differenceMode;
        ++m_revision;
        changed = true;
    }
    return changed;
}

bool ChartThresholds::SetDeviceThresholdsKnown(bool known)
{
    m_deviceKnown = known;
    // Turning knowledge back on restores nothing; device thresholds return with the next live set.
    return known ? false : ForgetDevice();
}

bool ChartThresholds::ForgetDevice()
{
    return replace(m_device, PerChannel{});
}

bool ChartThresholds::SetConfigured(const ChipDefinition *chip)
{
    PerChannel configured;
    for (int n = 0; chip && n < kChannels; ++n)
        if (chip->ChannelAvailable[size_t(n)] && chip->ChannelEnabled[size_t(n)])
            configured[n] = chip->ChannelThreshold[size_t(n)];
    return replace(m_configured, configured);
}

bool ChartThresholds::SetSuggested(const KeyTestResults &results, int percent)
{
    PerChannel suggested;
    const int tested = std::clamp(results.testedCount, 0, KeyTestResults::kMaxKeys);
    // A percentage outside 1 to 100 leaves every suggestion empty.
    for (int i = 0; percent >= 1 && percent <= 100 && i < tested; ++i)
        if (results.results[size_t(i)] != 0) // 0: the press was never seen
            suggested[results.testedChannels[size_t(i)] % kChannels] =
                int(SuggestedThreshold(results.results[size_t(i)], percent));
    return replace(m_suggested, suggested);
}

ChartThresholds::Choice ChartThresholds::For(int channel) const
{
    if (channel < 0 || channel >= kChannels)
        return {};
    if (m_device[channel])
        return {Source::Device, *m_device[channel]};
    if (m_configured[channel])
        return {Source::Configured, *m_configured[channel]};
    if (m_suggested[channel])
        return {Source::Suggested, *m_suggested[channel]};
    return {};
}

// With base 500 and threshold 40, mode 0 gives 460 and mode 1 gives 540.
std::optional<double> CurrentAtThreshold(double base, int threshold, int differenceMode)
{
    if (differenceMode == 0)
        return base - threshold; // base - current reaches it
    if (differenceMode == 1)
        return base + threshold; // current - base reaches it
    return std::nullopt;
}
