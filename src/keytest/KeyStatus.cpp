/*
 * Follows each channel's touch state, noise window and peak touch change as sample sets arrive.
 * OnSampleSet first lets startChannels decide whether the set continues the run, then passes each
 * shown channel's samples through feed. In feed, untouched samples wait in a delay line before
 * addNoise takes them. ChannelStatus derives the noise statistics and SNR only when asked.
 * StartRun zeroes the channel count, so the next set with channels clears every slot.
 */
#include "KeyStatus.h"

#include "KeyFigures.h"

#include <algorithm>
#include <cmath>

void KeyStatus::StartRun(bool thresholdsKnown)
{
    m_thresholdsKnown = thresholdsKnown;
    m_source = LevelSource::CompareValue;
    m_count = 0;
}

void KeyStatus::startChannels(const SampleSet &set)
{
    const int count = std::min<int>(set.channelCount, SampleSet::kMaxChannels);
    // The slots are kept only when the count and the channel numbers match in the same order; any
    // other list clears all slots, including the ones past the count.
    if (count == m_count && std::equal(m_channels.begin(), m_channels.begin() + count, set.channelNumbers))
        return;
    // A channel list of its own: a new run, whatever the page said.
    m_count = count;
    std::copy(set.channelNumbers, set.channelNumbers + count, m_channels.begin());
    for (Slot &slot : m_slots)
        slot = Slot{};
}

void KeyStatus::OnSampleSet(const SampleSet &set)
{
    startChannels(set);
    const int samples = std::clamp(set.sampleCount, 0, SampleSet::kMaxSamples);
    // Device thresholds are used only when the run trusts them and this set carries them;
    // otherwise the set's single compare value judges every channel.
    const bool deviceLevels = m_thresholdsKnown && set.thresholdsPresent == 1;
    m_source = deviceLevels ? LevelSource::DeviceThresholds : LevelSource::CompareValue;
    for (int s = 0; s < m_count; ++s) {
        Slot &slot = m_slots[s];
        // The mask flag is recorded even for a channel that is then skipped, so its tile can tell
        // that it was not fed.
        slot.shown = set.channelShown(s);
        if (!slot.shown)
            continue;
        const int32_t level = deviceLevels ? int32_t(set.deviceThresholds[s]) : set.compareValue;
        const int16_t *d = set.differenceValues[s];
        for (int j = 0; j < samples; ++j)
            feed(slot, d[j], level);
    }
}

void KeyStatus::feed(Slot &slot, int16_t d, int32_t level)
{
    slot.difference = d;
    slot.hasSample = true;
    slot.level = level;
    // Without a level, samples go straight to noise and bypass the delay line, so no approach or
    // lift is trimmed.
    if (level <= 0) {
        // No level to judge by: everything is noise.
        slot.touched = false;
        addNoise(slot, d);
        return;
    }
    if (!slot.touched) {
        if (d < level) {
            // The samples just after a release are dropped before they can reach the delay line.
            if (slot.quietToSkip > 0) {
                --slot.quietToSkip;
                return;
            }
            // Delay line: the oldest waiting sample becomes noise once
            // kEdgeGuard untouched samples stand behind it.
            if (slot.pendingCount == kEdgeGuard) {
                // The delay line is a ring: once 16 untouched samples wait, each new one pushes
                // the oldest into the noise window.
                addNoise(slot, slot.pending[slot.pendingHead]);
                slot.pending[slot.pendingHead] = d;
                slot.pendingHead = (slot.pendingHead + 1) % kEdgeGuard;
            } else {
                slot.pending[(slot.pendingHead + slot.pendingCount) % kEdgeGuard] = d;
                ++slot.pendingCount;
            }
            return;
        }
        slot.touched = true;
        ++slot.touchCount;
        slot.touchRun = 0;
        slot.touchSum = 0;
        // The waiting samples are thrown away, never becoming noise, because they are the finger's
        // approach.
        slot.pendingCount = 0; // the finger's approach
        slot.pendingHead = 0;
    } else if (d < level - level / 4) {
        slot.touched = false;
        // This sample plus 15 skipped ones make the 16 lift samples that are left out of the
        // noise.
        slot.quietToSkip = kEdgeGuard - 1; // this sample is the first of the lift
        return;
    }
    // The touch window is a ring over the current touch, with touchSum kept as a running sum; the
    // oldest value is subtracted only once the window has wrapped.
    const int at = int(slot.touchRun % kPeakWindow);
    if (slot.touchRun >= kPeakWindow)
        slot.touchSum -= slot.touch[at];
    slot.touch[at] = d;
    slot.touchSum += d;
    ++slot.touchRun;
    // The peak is updated only after 16 touched samples, and integer division truncates it: a sum
    // of 1000 gives 62.
    if (slot.touchRun >= kPeakWindow)
        slot.peak = std::max(slot.peak, slot.touchSum / kPeakWindow);
}

void KeyStatus::addNoise(Slot &slot, int16_t d)
{
    // The oldest noise sample is overwritten once 128 are held.
    slot.noise[slot.noiseHead] = d;
    slot.noiseHead = (slot.noiseHead + 1) % kNoiseWindow;
    slot.noiseCount = std::min(slot.noiseCount + 1, kNoiseWindow);
}

void KeyStatus::ResetStatistics()
{
    for (Slot &slot : m_slots) {
        // With the peak at -1, the SNR shows as unknown until a new 16-sample mean exists; a touch
        // under way refills its window from here.
        slot.peak = -1;
        slot.touchCount = 0;
        // A touch under way counts from here on only for its peak.
        slot.touchRun = 0;
        slot.touchSum = 0;
    }
}

void KeyStatus::ReleaseAll()
{
    // The noise window is kept; only the touch state, the delay line and the skip count are
    // cleared.
    for (Slot &slot : m_slots) {
        slot.touched = false;
        slot.pendingCount = 0;
        slot.pendingHead = 0;
        slot.quietToSkip = 0;
    }
}

KeyStatus::Channel KeyStatus::ChannelStatus(int slot) const
{
    Channel out;
    // An out-of-range slot returns the defaults, whose negative figures mean "not known".
    if (slot < 0 || slot >= m_count)
        return out;
    const Slot &s = m_slots[slot];
    out.channel = m_channels[slot];
    out.shown = s.shown;
    out.difference = s.difference;
    out.hasSample = s.hasSample;
    out.level = s.level;
    out.touched = s.touched;
    out.touchCount = s.touchCount;
    out.peak = s.peak;
    out.noiseSamples = s.noiseCount;
    if (s.noiseCount > 0) {
        // The order does not matter for these statistics, and before the ring wraps the filled
        // entries are exactly the first noiseCount, so scanning from index 0 is enough.
        int lo = s.noise[0];
        int hi = lo;
        double sum = 0;
        for (int i = 0; i < s.noiseCount; ++i) {
            lo = std::min<int>(lo, s.noise[i]);
            hi = std::max<int>(hi, s.noise[i]);
            sum += s.noise[i];
        }
        const double mean = sum / s.noiseCount;
        double squares = 0;
        for (int i = 0; i < s.noiseCount; ++i)
            squares += (s.noise[i] - mean) * (s.noise[i] - mean);
        out.noisePeakToPeak = hi - lo;
        out.noiseStdDev = std::sqrt(squares / s.noiseCount);
    }
    // A noise peak-to-peak of 0 counts as 1 in SnrTenths. For example, a peak of 60 over a noise
    // of 8 gives (1200+8)/16 = 75, shown as 7.5.
    if (out.peak >= 0 && out.noisePeakToPeak >= 0) {
        out.snrTenths = SnrTenths(uint32_t(out.peak), out.noisePeakToPeak);
    }
    return out;
}
