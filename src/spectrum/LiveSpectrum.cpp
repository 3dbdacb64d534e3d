/*
 * Keeps a ring of the last kCapacity difference values per channel number, each flagged with
 * whether the key status saw a touch at that sample, and turns the shown channels' rings into
 * spectra on demand. OnSampleSet splits every set into one-frame sets so that KeyStatus judges
 * touches sample by sample before each value is recorded. Compute unrolls each ring oldest first
 * into scratch buffers and passes them to a NoiseSpectrum that is kept while the point count stays
 * the same. StartRun clears the histories and the key status before a run.
 */
#include "LiveSpectrum.h"

#include "model/SampleSet.h"

#include <algorithm>

LiveSpectrum::LiveSpectrum() : m_one(std::make_unique<SampleSet>()) {}

LiveSpectrum::~LiveSpectrum() = default;

void LiveSpectrum::StartRun(bool thresholdsKnown)
{
    m_status.StartRun(thresholdsKnown);
    // The histories are freed here; OnSampleSet creates them again for the channels of the next
    // set.
    for (auto &h : m_history)
        h.reset();
    m_shown.fill(false);
    m_slotChannels.clear();
}

void LiveSpectrum::OnSampleSet(const SampleSet &set)
{
    // Slots are capped at kMaxChannels, whatever channelCount says.
    const int slots = std::min<int>(set.channelCount, SampleSet::kMaxChannels);
    m_slotChannels.assign(set.channelNumbers, set.channelNumbers + slots);
    m_one->channelCount = set.channelCount;
    std::copy(std::begin(set.channelNumbers), std::end(set.channelNumbers), m_one->channelNumbers);
    m_one->displayMask.store(set.displayMask.load(std::memory_order_relaxed), std::memory_order_relaxed);
    m_one->differenceMode = set.differenceMode;
    m_one->compareValue = set.compareValue;
    m_one->thresholdsPresent = set.thresholdsPresent;
    m_one->keyTestAllowed = set.keyTestAllowed;
    m_one->minimumThreshold = set.minimumThreshold;
    m_one->frameType = set.frameType;
    m_one->chipId = set.chipId;
    std::copy(std::begin(set.deviceThresholds), std::end(set.deviceThresholds), m_one->deviceThresholds);
    m_one->sampleCount = 1;
    for (int s = 0; s < slots; ++s) {
        // The channel number modulo 32 indexes the 32 histories and shown flags.
        const int channel = set.channelNumbers[s] % 32;
        m_shown[size_t(channel)] = set.channelShown(s);
        if (!m_history[size_t(channel)])
            m_history[size_t(channel)] = std::make_unique<History>();
    }
    for (int j = 0; j < set.sampleCount; ++j) {
        m_one->sampleNumbers[0] = set.sampleNumbers[j];
        m_one->sampleCounter = set.sampleNumbers[j];
        for (int s = 0; s < slots; ++s) {
            m_one->baseValues[s][0] = set.baseValues[s][j];
            m_one->currentValues[s][0] = set.currentValues[s][j];
            m_one->differenceValues[s][0] = set.differenceValues[s][j];
        }
        // The status sees this frame before its touched flag is read below, so each stored flag
        // belongs to the same sample as its value.
        m_status.OnSampleSet(*m_one);
        for (int s = 0; s < slots; ++s) {
            if (!set.channelShown(s))
                continue; // as the key status: hidden channels stand still
            History &h = *m_history[size_t(set.channelNumbers[s] % 32)];
            h.values[size_t(h.next)] = set.differenceValues[s][j];
            h.touched[size_t(h.next)] = m_status.ChannelStatus(s).touched;
            // next wraps around the ring, and count stops at kCapacity, so once the ring is full
            // each new sample overwrites the oldest.
            h.next = (h.next + 1) % kCapacity;
            h.count = std::min(h.count + 1, kCapacity);
        }
    }
}

int LiveSpectrum::Held(int channel) const
{
    const auto &h = m_history[size_t(channel) % 32];
    return h ? h->count : 0;
}

std::vector<KeySpectrum> LiveSpectrum::Compute(int points, double rate)
{
    // The spectrum object, with its FFT plan, is reused across calls while points stays the same.
    if (!m_spectrum || m_spectrum->Points() != points)
        m_spectrum = std::make_unique<NoiseSpectrum>(points);
    std::vector<KeySpectrum> out;
    for (int channel : m_slotChannels) {
        channel %= 32;
        if (!m_shown[size_t(channel)] || !m_history[size_t(channel)])
            continue;
        const History &h = *m_history[size_t(channel)];
        // The last `points` samples, oldest first, out of the ring.
        const int n = std::min(points, h.count);
        m_scratch.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            // Adding kCapacity keeps the index non-negative, since n never exceeds count. For
            // example, with next 5, n 4096 and i 0: (5 - 4096 + 16384) % 16384 = 12293.
            const int at = (h.next - n + i + kCapacity) % kCapacity;
            m_scratch[size_t(i)] = h.values[size_t(at)];
            m_scratchTouched[size_t(i)] = h.touched[size_t(at)];
        }
        KeySpectrum s = m_spectrum->Compute(m_scratch, std::span<const bool>(m_scratchTouched.get(), size_t(n)), rate);
        s.channel = channel;
        out.push_back(std::move(s));
    }
    return out;
}
