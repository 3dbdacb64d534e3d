#pragma once

#include <memory>
#include <span>
#include <vector>

// One tone found in a key's spectrum.
struct SpectrumPeak
{
    double frequency = 0; // in the unit of the rate given (Hz, or cycles per frame)
    double amplitude = 0; // the tone's RMS in counts: its bin and the two beside it
};

// The amplitude spectrum of one key's difference values.
struct KeySpectrum
{
    int channel = -1;
    // Counts RMS per bin; bin k lies at k * binWidth (bin 0, the mean, is 0:
    // each segment's mean is taken away). The squares add up to the variance.
    std::vector<double> amplitude;
    double binWidth = 0;
    double floor = 0;                // median of the bins above 0
    std::vector<SpectrumPeak> peaks; // up to three, largest first
    int segments = 0;                // quiet segments averaged; 0: no spectrum
};

// Welch's average of the amplitude spectra of Hann-windowed segments: the
// last `points` samples are cut into segments of points / 4 that overlap by
// half (seven when every sample is quiet). A segment that holds a touched
// sample is left out, so a press never shows as low-frequency noise. The
// transform is FFTW's, planned once per object and reused.
class NoiseSpectrum
{
public:
    static constexpr int kSegmentsPerWindow = 4;
    static constexpr int kPeaks = 3;

    explicit NoiseSpectrum(int points);
    ~NoiseSpectrum();
    NoiseSpectrum(const NoiseSpectrum &) = delete;
    NoiseSpectrum &operator=(const NoiseSpectrum &) = delete;

    int Points() const { return m_points; }
    int SegmentLength() const { return m_length; }

    // `values` oldest first (only the last Points() are used); `touched`, when
    // not empty, as long as `values`. `rate`: samples per unit of frequency.
    KeySpectrum Compute(std::span<const double> values, std::span<const bool> touched, double rate) const;

private:
    struct Plan;
    int m_points;
    int m_length;
    std::vector<double> m_window;
    double m_windowPower = 0; // sum of the window's squares
    std::unique_ptr<Plan> m_plan;
};

// The points a user can choose: 1024, 4096 (the default) and 16384.
bool IsSpectrumPoints(int points);
