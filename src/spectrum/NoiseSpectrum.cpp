#include "NoiseSpectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {

// FFTW's planner is not safe to call from two threads at once; executing a
// plan on arrays of one's own is.
std::mutex &PlannerLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

struct NoiseSpectrum::Plan
{
    double *in = nullptr;
    fftw_complex *out = nullptr;
    fftw_plan plan = nullptr;

    explicit Plan(int length)
    {
        std::lock_guard<std::mutex> guard(PlannerLock());
        in = fftw_alloc_real(size_t(length));
        out = fftw_alloc_complex(size_t(length / 2 + 1));
        plan = fftw_plan_dft_r2c_1d(length, in, out, FFTW_ESTIMATE);
    }
    ~Plan()
    {
        std::lock_guard<std::mutex> guard(PlannerLock());
        fftw_destroy_plan(plan);
        fftw_free(out);
        fftw_free(in);
    }
};

bool IsSpectrumPoints(int points)
{
    return points == 1024 || points == 4096 || points == 16384;
}

NoiseSpectrum::NoiseSpectrum(int points)
    : m_points(std::max(points, 4 * kSegmentsPerWindow)), m_length(m_points / kSegmentsPerWindow),
      m_window(size_t(m_length)), m_plan(std::make_unique<Plan>(m_length))
{
    // The periodic Hann window: its overlapping halves add up to a constant.
    for (int n = 0; n < m_length; ++n) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / m_length);
        m_window[size_t(n)] = w;
        m_windowPower += w * w;
    }
}

NoiseSpectrum::~NoiseSpectrum() = default;

KeySpectrum NoiseSpectrum::Compute(std::span<const double> values, std::span<const bool> touched, double rate) const
{
    KeySpectrum s;
    const int bins = m_length / 2 + 1;
    s.binWidth = rate / m_length;
    const size_t used = std::min(values.size(), size_t(m_points));
    const size_t first = values.size() - used;
    const bool masked = touched.size() == values.size();

    std::vector<double> power(size_t(bins), 0.0);
    const size_t hop = size_t(m_length / 2);
    for (size_t at = first; at + size_t(m_length) <= values.size(); at += hop) {
        if (masked && std::any_of(touched.begin() + ptrdiff_t(at), touched.begin() + ptrdiff_t(at) + m_length,
                                  [](bool t) { return t; }))
            continue;
        double mean = 0;
        for (int n = 0; n < m_length; ++n)
            mean += values[at + size_t(n)];
        mean /= m_length;
        for (int n = 0; n < m_length; ++n)
            m_plan->in[n] = (values[at + size_t(n)] - mean) * m_window[size_t(n)];
        fftw_execute_dft_r2c(m_plan->plan, m_plan->in, m_plan->out);
        for (int k = 0; k < bins; ++k) {
            const double re = m_plan->out[k][0], im = m_plan->out[k][1];
            // One-sided: every bin but the mean and the highest stands for two.
            const double twice = (k == 0 || 2 * k == m_length) ? 1.0 : 2.0;
            power[size_t(k)] += twice * (re * re + im * im);
        }
        ++s.segments;
    }
    if (s.segments == 0)
        return s;

    // Scaled so that the bins' squares add up to the segments' mean variance.
    const double scale = 1.0 / (double(s.segments) * m_length * m_windowPower);
    s.amplitude.resize(size_t(bins));
    for (int k = 0; k < bins; ++k)
        s.amplitude[size_t(k)] = std::sqrt(power[size_t(k)] * scale);
    s.amplitude[0] = 0;

    std::vector<double> above(s.amplitude.begin() + 1, s.amplitude.end());
    std::nth_element(above.begin(), above.begin() + ptrdiff_t(above.size() / 2), above.end());
    s.floor = above.empty() ? 0 : above[above.size() / 2];

    // Tones: local maxima above the mean's bin, each summed with its two
    // neighbours (a Hann window spreads a tone over three bins), placed at the
    // power-weighted centre of the three.
    auto p = [&](int k) { return k >= 0 && k < bins ? s.amplitude[size_t(k)] * s.amplitude[size_t(k)] : 0.0; };
    for (int k = 1; k < bins; ++k) {
        if (p(k) <= 0 || p(k) < p(k - 1) || (k + 1 < bins && p(k) <= p(k + 1)))
            continue;
        const double sum = p(k - 1) + p(k) + p(k + 1);
        const double centre = k + (p(k + 1) - p(k - 1)) / sum;
        s.peaks.push_back({centre * s.binWidth, std::sqrt(sum)});
    }
    std::sort(s.peaks.begin(), s.peaks.end(),
              [](const SpectrumPeak &a, const SpectrumPeak &b) { return a.amplitude > b.amplitude; });
    if (s.peaks.size() > size_t(kPeaks))
        s.peaks.resize(size_t(kPeaks));
    return s;
}
