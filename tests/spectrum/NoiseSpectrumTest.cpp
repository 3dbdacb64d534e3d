// The noise spectrum: tones where they are, at their size; the bins' power
// adding up to what went in; touches and old samples left out.
#include "model/SampleSet.h"
#include "spectrum/LiveSpectrum.h"
#include "spectrum/NoiseSpectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

std::vector<double> Tone(int count, double rate, double hz, double amplitude, double offset = 0)
{
    std::vector<double> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        v[size_t(i)] = offset + amplitude * std::sin(2 * std::numbers::pi * hz * i / rate);
    return v;
}

void AddNoise(std::vector<double> &v, double sigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, sigma);
    for (double &x : v)
        x += noise(random);
}

} // namespace

// A single tone, on a bin and between two, at each choice of points: the
// strongest peak within one bin of the tone, at the tone's RMS when it lies
// on a bin; the floor far below it.
TEST(NoiseSpectrum, FindsAToneWithinOneBinAtItsSize)
{
    const struct
    {
        int points;
        double rate, hz, amplitude;
        bool onBin;
    } cases[] = {
        {1024, 100, 100.0 / 256 * 20, 15, true},    // bin 20 of 256
        {4096, 100, 100.0 / 1024 * 100, 20, true},  // bin 100 of 1024
        {16384, 830, 830.0 / 4096 * 777, 3, true},  // bin 777 of 4096
        {4096, 100, 12.34, 20, false},
        {4096, 1, 0.2031, 8, false},                // cycles per frame
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.hz << " at " << c.rate);
        NoiseSpectrum spectrum(c.points);
        const std::vector<double> v = Tone(c.points, c.rate, c.hz, c.amplitude, 1234);
        const KeySpectrum s = spectrum.Compute(v, {}, c.rate);
        const double bin = c.rate / (c.points / 4);
        EXPECT_DOUBLE_EQ(s.binWidth, bin);
        EXPECT_EQ(s.segments, 7);
        ASSERT_EQ(s.amplitude.size(), size_t(c.points / 8 + 1));
        ASSERT_FALSE(s.peaks.empty());
        EXPECT_NEAR(s.peaks[0].frequency, c.hz, bin);
        if (c.onBin)
            EXPECT_NEAR(s.peaks[0].amplitude, c.amplitude / std::sqrt(2.0), 0.01 * c.amplitude);
        else // a Hann window loses at most 16 % of a tone that lies between bins
            EXPECT_NEAR(s.peaks[0].amplitude, c.amplitude / std::sqrt(2.0), 0.16 * c.amplitude);
        EXPECT_LT(s.floor, 0.01 * c.amplitude);
        EXPECT_EQ(s.amplitude[0], 0) << "the mean is not a tone";
    }
}

// Two tones in white noise come out largest first, each where it is; at most
// three peaks are listed.
TEST(NoiseSpectrum, ListsTheStrongestTonesLargestFirst)
{
    std::vector<double> v = Tone(4096, 100, 5, 20);
    const std::vector<double> second = Tone(4096, 100, 31.25, 8);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] += second[i];
    AddNoise(v, 2, 7);
    NoiseSpectrum spectrum(4096);
    const KeySpectrum s = spectrum.Compute(v, {}, 100);
    ASSERT_EQ(s.peaks.size(), 3u);
    EXPECT_NEAR(s.peaks[0].frequency, 5, s.binWidth);
    EXPECT_NEAR(s.peaks[1].frequency, 31.25, s.binWidth);
    EXPECT_GT(s.peaks[0].amplitude, s.peaks[1].amplitude);
    EXPECT_GT(s.peaks[1].amplitude, 5 * s.peaks[2].amplitude) << "the third is only noise";
    // White noise of sigma 2 over 512 bins: about 2 / sqrt(512) per bin.
    EXPECT_NEAR(s.floor, 2 / std::sqrt(512.0), 0.05);
}

// Parseval: the squares of the bins add up to the windowed segments' power,
// and for white noise to its variance.
TEST(NoiseSpectrum, TheBinsAddUpToThePowerThatWentIn)
{
    for (const int points : {1024, 4096, 16384}) {
        SCOPED_TRACE(points);
        std::vector<double> v(size_t(points), 500.0);
        AddNoise(v, 3, unsigned(points));
        NoiseSpectrum spectrum(points);
        const KeySpectrum s = spectrum.Compute(v, {}, 100);
        double bins = 0;
        for (double a : s.amplitude)
            bins += a * a;

        // The same power computed here: each segment less its mean, windowed.
        const int length = points / 4;
        double windowed = 0, windowPower = 0;
        for (int n = 0; n < length; ++n) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / length);
            windowPower += w * w;
        }
        int segments = 0;
        for (int at = 0; at + length <= points; at += length / 2, ++segments) {
            double mean = 0;
            for (int n = 0; n < length; ++n)
                mean += v[size_t(at + n)];
            mean /= length;
            for (int n = 0; n < length; ++n) {
                const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / length);
                windowed += std::pow((v[size_t(at + n)] - mean) * w, 2);
            }
        }
        EXPECT_EQ(s.segments, segments);
        EXPECT_NEAR(bins, windowed / windowPower / segments, 0.01 * bins);
        EXPECT_NEAR(bins, 9.0, 9.0 * (points == 16384 ? 0.05 : 0.12)) << "sigma 3";
    }
}

// A press in the middle of the window would show as a huge low tone: the
// segments it touches are left out, and the tone under it is found as
// without the press.
TEST(NoiseSpectrum, LeavesOutTheSegmentsThatHoldATouch)
{
    std::vector<double> v = Tone(4096, 100, 10, 6);
    AddNoise(v, 1, 3);
    NoiseSpectrum spectrum(4096);
    const KeySpectrum quiet = spectrum.Compute(v, {}, 100);

    const auto touched = std::make_unique<bool[]>(v.size());
    for (size_t i = 2000; i < 2300; ++i) {
        v[i] += 400;
        touched[i] = true;
    }
    const KeySpectrum unmasked = spectrum.Compute(v, {}, 100);
    ASSERT_FALSE(unmasked.peaks.empty());
    EXPECT_LT(unmasked.peaks[0].frequency, 1) << "the press itself, unmasked";

    const KeySpectrum masked = spectrum.Compute(v, std::span<const bool>(touched.get(), v.size()), 100);
    // Segments of 1024 every 512: those starting at 1024, 1536 and 2048 hold the press.
    EXPECT_EQ(masked.segments, 4);
    ASSERT_FALSE(masked.peaks.empty());
    EXPECT_NEAR(masked.peaks[0].frequency, 10, masked.binWidth);
    EXPECT_NEAR(masked.peaks[0].amplitude, quiet.peaks[0].amplitude, 0.05 * quiet.peaks[0].amplitude);

    // Touched all along: no spectrum at all rather than one of the press.
    const auto all = std::make_unique<bool[]>(v.size());
    std::fill(all.get(), all.get() + v.size(), true);
    const KeySpectrum none = spectrum.Compute(v, std::span<const bool>(all.get(), v.size()), 100);
    EXPECT_EQ(none.segments, 0);
    EXPECT_TRUE(none.amplitude.empty());
    EXPECT_TRUE(none.peaks.empty());
}

// Only the last `points` samples count; fewer than one segment give nothing.
TEST(NoiseSpectrum, TakesTheLastPointsOnly)
{
    NoiseSpectrum spectrum(1024);
    std::vector<double> v = Tone(3000, 100, 40, 10);
    const std::vector<double> newer = Tone(1024, 100, 100.0 / 256 * 30, 10);
    v.insert(v.end(), newer.begin(), newer.end());
    const KeySpectrum s = spectrum.Compute(v, {}, 100);
    EXPECT_EQ(s.segments, 7);
    ASSERT_FALSE(s.peaks.empty());
    EXPECT_NEAR(s.peaks[0].frequency, 100.0 / 256 * 30, s.binWidth);
    EXPECT_LT(s.peaks.size() > 1 ? s.peaks[1].amplitude : 0, 0.01);

    const std::vector<double> few = Tone(255, 100, 10, 10);
    const KeySpectrum short_ = spectrum.Compute(few, {}, 100);
    EXPECT_EQ(short_.segments, 0);
    EXPECT_TRUE(short_.peaks.empty());
    // 300 samples hold one segment of 256.
    EXPECT_EQ(spectrum.Compute(Tone(300, 100, 10, 10), {}, 100).segments, 1);
}

// The live history: whatever the set sizes, the spectra are those of the last
// samples computed directly; hidden channels are not listed; a press the key
// status judges a touch is left out as in a file.
TEST(LiveSpectrum, GivesTheSpectraOfTheLastSamplesWhateverTheSetSizes)
{
    const int total = 20000; // past the history's 16384: the ring turns round
    auto difference = [](int slot, int i) {
        const double tone = 12 * std::sin(2 * std::numbers::pi * (slot == 0 ? 0.1 : 0.23) * i);
        const int press = (slot == 0 && i >= 18000 && i < 18400) ? 300 : 0;
        return int16_t(std::lround(tone) + press + (i * 7 + slot) % 3 - 1);
    };
    std::vector<std::vector<KeySpectrum>> results;
    for (const int setSize : {1, 7, 128}) {
        SCOPED_TRACE(setSize);
        LiveSpectrum live;
        live.StartRun(false);
        auto set = std::make_unique<SampleSet>();
        set->channelCount = 3;
        set->channelNumbers[0] = 3;
        set->channelNumbers[1] = 8;
        set->channelNumbers[2] = 12;
        set->compareValue = 30;
        set->displayMask.store(~(1u << 12)); // TK12 hidden
        for (int i = 0; i < total;) {
            const int n = std::min(setSize, total - i);
            set->sampleCount = n;
            for (int j = 0; j < n; ++j, ++i) {
                set->sampleNumbers[j] = uint32_t(i);
                for (int s = 0; s < 3; ++s)
                    set->differenceValues[s][j] = difference(s, i);
            }
            live.OnSampleSet(*set);
        }
        EXPECT_EQ(live.Held(3), LiveSpectrum::kCapacity);
        EXPECT_EQ(live.Held(12), 0);
        results.push_back(live.Compute(4096, 1));
    }
    ASSERT_EQ(results[0].size(), 2u) << "TK12 is hidden";
    for (size_t r = 1; r < results.size(); ++r)
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(results[r][k].amplitude, results[0][k].amplitude);
            EXPECT_EQ(results[r][k].segments, results[0][k].segments);
        }

    // TK8 computed directly on its last 4096 samples.
    std::vector<double> last;
    for (int i = total - 4096; i < total; ++i)
        last.push_back(difference(1, i));
    NoiseSpectrum direct(4096);
    const KeySpectrum expected = direct.Compute(last, {}, 1);
    EXPECT_EQ(results[0][1].channel, 8);
    EXPECT_EQ(results[0][1].amplitude, expected.amplitude);
    // TK3's press (samples 18000 to 18399) takes out the segments it touches.
    EXPECT_EQ(results[0][0].channel, 3);
    EXPECT_LT(results[0][0].segments, 7);
    ASSERT_FALSE(results[0][0].peaks.empty());
    EXPECT_NEAR(results[0][0].peaks[0].frequency, 0.1, results[0][0].binWidth);
}
