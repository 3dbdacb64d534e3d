#include "KeyTestRecord.h"

#include "model/SampleSet.h"

#include <algorithm>

namespace {

int channelCount(const SampleSet &set)
{
    return std::min<int>(set.channelCount, SampleSet::kMaxChannels);
}

} // namespace

void KeyTestRecord::Clear()
{
    m_keys.clear();
    m_pending = KeyRecord{};
    m_attempt = -1;
    m_ringCount = 0;
}

void KeyTestRecord::KeepNoise(const SampleSet &set, const int16_t (*noise)[kNoiseSamples])
{
    Clear();
    for (int s = 0; s < channelCount(set); ++s)
        std::copy(noise[s], noise[s] + kNoiseSamples, m_noise[s]);
}

void KeyTestRecord::BeginAttempt()
{
    m_ringCount = 0;
    m_attempt = -1;
}

void KeyTestRecord::Look(const SampleSet &set, int j)
{
    const int at = m_ringCount % kRing;
    for (int s = 0; s < channelCount(set); ++s)
        m_ring[s][at] = set.differenceValues[s][j];
    ++m_ringCount;
}

void KeyTestRecord::PressFound(const SampleSet &set, int slot, int attempt, uint16_t mean,
                               uint32_t testedSlots)
{
    if (attempt < 0 || attempt >= KeyRecord::kAttempts)
        return;
    const int kept = std::min(m_ringCount, kRing);
    const int first = m_ringCount - kept;
    KeyPressTrace &trace = m_pending.presses[attempt];
    trace = KeyPressTrace{};
    trace.mean = mean;
    trace.samples.reserve(KeyPressTrace::kMaxSamples);
    for (int i = first; i < m_ringCount; ++i)
        trace.samples.push_back(m_ring[slot][i % kRing]);
    trace.streakStart = std::max(0, kept - kStreak);
    m_attempt = attempt;

    // The other tested channels over the same 128 samples.
    const int streakFirst = m_ringCount - std::min(m_ringCount, int(kStreak));
    for (int s = 0; s < channelCount(set); ++s) {
        if (s == slot || !((testedSlots >> s) & 1u))
            continue;
        int32_t largest = m_ring[s][streakFirst % kRing];
        for (int i = streakFirst; i < m_ringCount; ++i)
            largest = std::max<int32_t>(largest, m_ring[s][i % kRing]);
        const int channel = set.channelNumbers[s];
        auto it = std::find_if(m_pending.neighbours.begin(), m_pending.neighbours.end(),
                               [&](const KeyNeighbour &n) { return n.channel == channel; });
        if (it == m_pending.neighbours.end())
            m_pending.neighbours.push_back({channel, largest});
        else
            it->largest = std::max(it->largest, largest);
    }
}

void KeyTestRecord::Release(int16_t d)
{
    append(d);
}

void KeyTestRecord::append(int16_t d)
{
    if (m_attempt < 0)
        return;
    std::vector<int16_t> &samples = m_pending.presses[m_attempt].samples;
    if (int(samples.size()) < KeyPressTrace::kMaxSamples)
        samples.push_back(d);
}

void KeyTestRecord::FinishKey(int tested, int key, int channel, int preset, uint16_t touchChange, int slot,
                              int16_t noiseMax, int16_t noiseMin)
{
    if (tested < 0 || tested >= kMaxKeys || slot < 0 || slot >= kMaxKeys)
        return;
    KeyRecord record = std::move(m_pending);
    m_pending = KeyRecord{};
    m_attempt = -1;
    record.key = key;
    record.channel = channel;
    record.preset = preset;
    record.touchChange = touchChange;
    record.noiseMax = noiseMax;
    record.noiseMin = noiseMin;
    record.noise.assign(m_noise[slot], m_noise[slot] + kNoiseSamples);
    m_keys.resize(std::max<size_t>(m_keys.size(), size_t(tested) + 1));
    m_keys[tested] = std::move(record);
}

void KeyTestRecord::DropKey()
{
    m_pending = KeyRecord{};
    m_attempt = -1;
}
