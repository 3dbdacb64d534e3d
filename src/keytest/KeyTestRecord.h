#pragma once

#include "KeyTestPacing.h"

#include <array>
#include <cstdint>
#include <vector>

struct SampleSet;

// One press attempt of a key as the key test saw it: from up to 16 samples
// before the counted streak of 128 began until the key was let go, at most
// 512 samples (at 100 frames/s; as many more as the pacing's frames are). An
// attempt that found no press keeps no samples.
struct KeyPressTrace
{
    static constexpr int kLeadSamples = 16;
    static constexpr int kMaxSamples = 512;

    uint16_t mean = 0;   // mean of the counted streak; 0: nothing detected
    int streakStart = 0; // index of the streak's first sample in `samples`
    int streakLength = KeyTestPacing::kBasePress; // samples the mean was taken over
    std::vector<int16_t> samples;
};

// The largest difference another tested channel showed while a key's press
// streaks ran.
struct KeyNeighbour
{
    int channel = 0;
    int32_t largest = 0;
};

// What the key test kept of one finished key.
struct KeyRecord
{
    static constexpr int kAttempts = 3;

    int key = 0;      // key number, from 1
    int channel = 0;  // TK number
    int preset = -1;  // the device threshold of the key's slot; -1 when not known
    uint16_t touchChange = 0; // largest press mean; 0 = nothing detected
    int16_t noiseMax = 0;
    int16_t noiseMin = 0;
    std::vector<int16_t> noise; // the samples of the noise measurement (128 at 100 frames/s)
    std::array<KeyPressTrace, kAttempts> presses;
    std::vector<KeyNeighbour> neighbours; // every other tested channel, in slot order
};

// The samples the key test keeps besides its table: the noise of every slot,
// and per finished key its three presses and what the other tested channels
// did meanwhile. Bounded: at most 32 keys of 128 + 3 x 512 samples at 100
// frames/s, scaled with the pacing.
class KeyTestRecord
{
public:
    static constexpr int kMaxKeys = 32;

    // The windows of the test to come; taken before KeepNoise.
    void SetPacing(const KeyTestPacing &pacing);
    // A new run of the test: everything kept so far is dropped.
    void Clear();
    // The noise measurement ended; slot s's `count` samples start at
    // noise + s * stride.
    void KeepNoise(const SampleSet &set, const int16_t *noise, int stride, int count);

    // A new attempt starts (phase 1): the look-back
    // buffer starts empty.
    void BeginAttempt();
    // Sample j of the set was looked at while waiting for a press.
    void Look(const SampleSet &set, int j);
    // The press streak ended with the sample last looked at: attempt
    // `attempt` (0-based) of the key on `slot` yielded `mean`. `testedSlots`
    // has bit s set for every slot whose key is tested.
    void PressFound(const SampleSet &set, int slot, int attempt, uint16_t mean, uint32_t testedSlots);
    // Sample d of the pressed key was looked at while waiting for the release.
    void Release(int16_t d);
    // The key under test was finished as tested key number `tested` (0-based).
    void FinishKey(int tested, int key, int channel, int preset, uint16_t touchChange, int slot, int16_t noiseMax,
                   int16_t noiseMin);
    // The key under test was given up: its presses are not kept.
    void DropKey();

    // The finished keys, in the order they were finished.
    const std::vector<KeyRecord> &Keys() const { return m_keys; }

private:
    void append(int16_t d);

    int16_t *ringOf(int slot) { return m_ring.data() + size_t(slot) * size_t(m_ringSize); }

    int m_streak = KeyTestPacing::kBasePress;
    int m_maxTrace = KeyPressTrace::kMaxSamples;
    int m_noiseCount = 0;
    std::vector<int16_t> m_noise; // per slot, m_noiseCount each
    // Look-back ring of the current attempt, per slot: the lead and the streak.
    int m_ringSize = KeyPressTrace::kLeadSamples + KeyTestPacing::kBasePress;
    std::vector<int16_t> m_ring = std::vector<int16_t>(size_t(kMaxKeys) * size_t(m_ringSize));
    int m_ringCount = 0;
    int m_attempt = -1; // the attempt whose trace is being written, -1 none
    KeyRecord m_pending;
    std::vector<KeyRecord> m_keys;
};
