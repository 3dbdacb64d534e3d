#pragma once

#include <QString>

#include <cstdint>

// The key test's limits in frames. They were made for 100 frames/s: noise
// 128 frames (1.28 s), a press held for 128 frames (1.28 s), a release of 150
// quiet frames (1.5 s), 2500 frames (25 s) to wait for either. A faster link
// would make them shorter in time (a press of 0.15 s at 830 frames/s), so
// above 100 frames/s each is scaled from the measured rate to the same time;
// at 100 frames/s and below, or when the rate is not known, they stay as made.
struct KeyTestPacing
{
    static constexpr double kBaseRate = 100;
    // Beyond what any link delivers; keeps the buffers bounded whatever is measured.
    static constexpr double kMaxRate = 20000;
    static constexpr int kBaseNoise = 128;
    static constexpr int kBasePress = 128;
    static constexpr int kBaseRelease = 150;
    static constexpr int kBaseAttempt = 2500;
    // Noise is too large above this sum over the 128 frames of its window.
    static constexpr int32_t kBaseNoiseSum = 1280;

    double framesPerSecond = 0; // as measured, rounded to whole frames; 0 not known
    int noiseFrames = kBaseNoise;
    int pressStreak = kBasePress;
    int releaseStreak = kBaseRelease;
    int attemptFrames = kBaseAttempt;

    // The limits for a measured rate (0 or less: not known).
    static KeyTestPacing ForRate(double framesPerSecond);

    // A count made for 100 frames/s at this pacing's rate.
    int Scaled(int baseFrames) const;
    // The noise sum limit over this pacing's noise window: the same mean.
    int64_t NoiseSumLimit() const { return int64_t(kBaseNoiseSum) * noiseFrames / kBaseNoise; }
    // The rate the times are told in: the measured one, or 100 when not known.
    double TimeRate() const { return framesPerSecond > 0 ? framesPerSecond : kBaseRate; }
    double Seconds(int frames) const { return frames / TimeRate(); }
};

// "按住 1.28 秒，松开 1.50 秒，每次最长等待 25.0 秒；噪声测量 1.28 秒（830 帧/秒）":
// what the key test dialog, the report and the manual state.
QString KeyTestPacingText(const KeyTestPacing &pacing);
// A frame count as seconds at the pacing's rate: "1.28 秒".
QString SecondsText(double seconds);
