// Touch states, noise and SNR of the key status, fed with sample sets made here.

#include "keytest/KeyStatus.h"
#include "keytest/KeyStatusTile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

// Failures show texts as text.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
#include <string>
#include <vector>

namespace {

// A run of the given channels; differences go into slot 0 unless said otherwise.
struct StatusRig
{
    // One set is reused for every feed. feed rewrites only sampleCount and the differences, so
    // fields a test sets (displayMask, deviceThresholds, the channel list) persist across feeds.
    std::unique_ptr<SampleSet> set = std::make_unique<SampleSet>();
    KeyStatus status;

    // Defaults: one channel numbered 5, compare value 40, frames without thresholds, and a live
    // run.
    explicit StatusRig(std::vector<int> channels = {5}, int32_t compareValue = 40, int32_t thresholdsPresent = 0,
                       bool thresholdsKnown = true)
    {
        set->channelCount = uint8_t(channels.size());
        for (size_t s = 0; s < channels.size(); ++s)
            set->channelNumbers[s] = uint8_t(channels[s]);
        set->compareValue = compareValue;
        set->thresholdsPresent = thresholdsPresent;
        // StartRun comes first. Until a set arrives, the status has no channels.
        status.StartRun(thresholdsKnown);
    }

    // The values in sets of `perSet` samples; every slot gets the same values.
    void feed(const std::vector<int> &values, int perSet = SampleSet::kMaxSamples)
    {
        for (size_t done = 0; done < values.size();) {
            // The last set may be shorter. 250 values at 100 per set go in as 100, 100 and 50.
            const int count = int(std::min<size_t>(values.size() - done, size_t(perSet)));
            set->sampleCount = count;
            for (int j = 0; j < count; ++j)
                for (int s = 0; s < set->channelCount; ++s)
                    set->differenceValues[s][j] = int16_t(values[done + j]);
            status.OnSampleSet(*set);
            done += size_t(count);
        }
    }
    void feed(int value, int n) { feed(std::vector<int>(size_t(n), value)); }
    KeyStatus::Channel channel(int slot = 0) const { return status.ChannelStatus(slot); }
    KeyStatusTile tile(int slot = 0) const
    {
        // Key index 0 gives a title with no Key suffix, e.g. just TK05.
        return MakeKeyStatusTile(channel(slot), 0, status.Source(), status.ThresholdsKnown());
    }
};

// Alternating -a, +a: peak-to-peak 2a, standard deviation a.
std::vector<int> Noise(int a, int n)
{
    std::vector<int> out;
    // Starting at −a makes the mean exactly 0 when n is even.
    for (int i = 0; i < n; ++i)
        out.push_back(i % 2 ? a : -a);
    return out;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> out;
    for (const auto &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<int> Repeat(int value, int n)
{
    return std::vector<int>(size_t(n), value);
}

struct HysteresisCase
{
    const char *name;
    int32_t level;
    std::vector<int> differences;
    const char *touched; // one letter per difference: T touched, . not
    uint32_t touches;
};

} // namespace

TEST(KeyStatusTouch, EntersAtTheLevelAndLeavesBelowThreeQuartersOfIt)
{
    // Level 40 trace: 39 stays untouched, 40 enters, and 35, 31 and 30 hold because 30 is not
    // below 30. 29 leaves, 39 is below the level so it does not re-enter, 40 enters again, and 10
    // leaves. That makes two touches.
    const HysteresisCase cases[] = {
        // Level 40: released below 30.
        {"level 40", 40, {0, 39, 40, 35, 31, 30, 29, 39, 40, 45, 10}, "..TTTT..TT.", 2},
        // Noise around the level does not flicker.
        {"noise around the level", 40, {41, 38, 42, 37, 40, 33, 39}, "TTTTTTT", 1},
        // Level 9 (a quarter truncates to 2): released below 7.
        {"level 9", 9, {8, 9, 7, 6, 8, 9}, ".TT..T", 2},
        // Negative differences never touch.
        {"negative", 40, {-100, -40, 0}, "...", 0},
        // Level 1: released below 1.
        {"level 1", 1, {1, 1, 0, 2}, "TT.T", 2},
    };
    for (const HysteresisCase &c : cases) {
        SCOPED_TRACE(c.name);
        StatusRig rig({5}, c.level);
        std::string seen;
        for (int d : c.differences) {
            // Each difference is its own one-sample set, so the touched state can be read after
            // every sample.
            rig.feed({d});
            seen += rig.channel().touched ? 'T' : '.';
            EXPECT_EQ(rig.channel().difference, d);
        }
        EXPECT_EQ(seen, c.touched);
        EXPECT_EQ(rig.channel().touchCount, c.touches);
        // With no thresholds in the frames, the level is simply the compare value.
        EXPECT_EQ(rig.channel().level, c.level);
    }
}

TEST(KeyStatusTouch, FiguresDoNotDependOnHowTheFramesAreCutIntoSets)
{
    // Noise, a press with an approach and a lift, noise again, a short press.
    const std::vector<int> run = Join({Noise(3, 300), {10, 20, 30}, Repeat(90, 40), {70, 20, 5}, Noise(2, 200),
                                       Repeat(50, 8), Noise(2, 150)});
    // The whole run goes in at kMaxSamples per set. The cut runs must match it at 1, 7, 16 and 100
    // samples per set, including cuts that split the 16-sample mean and the edge guards.
    StatusRig whole;
    whole.feed(run);
    for (int perSet : {1, 7, 16, 100}) {
        SCOPED_TRACE(perSet);
        StatusRig cut;
        cut.feed(run, perSet);
        const KeyStatus::Channel a = whole.channel();
        const KeyStatus::Channel b = cut.channel();
        EXPECT_EQ(a.touchCount, b.touchCount);
        EXPECT_EQ(a.peak, b.peak);
        EXPECT_EQ(a.noisePeakToPeak, b.noisePeakToPeak);
        EXPECT_DOUBLE_EQ(a.noiseStdDev, b.noiseStdDev);
        EXPECT_EQ(a.snrTenths, b.snrTenths);
    }
    // The 10, 20, 30 approach stays below 40. The 40 samples of 90 and the 8 of 50 each count as a
    // touch. Only the 90s last 16 samples, enough for a peak mean, so the peak is 90.
    EXPECT_EQ(whole.channel().touchCount, 2u);
    EXPECT_EQ(whole.channel().peak, 90);
}

namespace {

struct NoiseCase
{
    const char *name;
    std::vector<int> differences; // level 40
    int peakToPeak;
    double stdDev;
    int samples;
};

} // namespace

TEST(KeyStatusNoise, OnlyFromUntouchedSamplesFarFromATouch)
{
    // In "only the last 128", the final kEdgeGuard samples are held back. The 128 samples before
    // them are exactly the amplitude-1 noise, so the amplitude-10 noise drops out entirely.
    const NoiseCase cases[] = {
        {"quiet", Noise(3, 200), 6, 3.0, 128},
        {"fewer than 128 yet: those that passed the guard", Noise(2, 40), 4, 2.0, 40 - KeyStatus::kEdgeGuard},
        {"touched samples left out", Join({Noise(3, 200), Repeat(100, 50), Repeat(0, 1)}), 6, 3.0, 128},
        // A finger coming and going: the ramps stay below the level but are no noise.
        {"approach and lift left out",
         Join({Noise(3, 100), {10, 20, 30, 35}, Repeat(100, 50), {35, 25, 15, 8}, Noise(3, 100)}), 6, 3.0, 128},
        {"only the last 128", Join({Noise(10, 200), Noise(1, 128 + KeyStatus::kEdgeGuard)}), 2, 1.0, 128},
        {"a constant offset has no spread", Repeat(-7, 300), 0, 0.0, 128},
    };
    for (const NoiseCase &c : cases) {
        SCOPED_TRACE(c.name);
        StatusRig rig;
        // Every noise case is fed at kMaxSamples per set.
        rig.feed(c.differences);
        EXPECT_EQ(rig.channel().noisePeakToPeak, c.peakToPeak);
        EXPECT_NEAR(rig.channel().noiseStdDev, c.stdDev, 0.01);
        EXPECT_EQ(rig.channel().noiseSamples, c.samples);
    }
}

TEST(KeyStatusNoise, NoLevelToJudgeByMakesEverySampleNoise)
{
    // A compare value of 0 leaves no level to judge by.
    StatusRig rig({5}, 0); // a type 0 run before any compare value was known
    rig.feed(Join({Noise(3, 100), Repeat(100, 28)}));
    EXPECT_FALSE(rig.channel().touched);
    EXPECT_EQ(rig.channel().touchCount, 0u);
    // Nothing is judged a touch, so the 100s count as noise: 100 − (−3) = 103.
    EXPECT_EQ(rig.channel().noisePeakToPeak, 103);
    EXPECT_EQ(rig.tile().level, "不判断触摸");
    EXPECT_EQ(rig.tile().snr, "信噪比 -");
}

namespace {

struct SnrCase
{
    const char *name;
    std::vector<int> differences; // level 20
    int peak;
    const char *snr;
    bool low;
    uint32_t touches;
};

} // namespace

// SNR is the peak over the noise peak-to-peak, to tenths and rounded. 60/6 gives 10.0, 61/6 gives
// 10.2, 45/6 gives 7.5 and 29/6 gives 4.8. The peak is the largest mean of 16 touched samples, so
// 15 touched samples give no peak even though the touch counts.
TEST(KeyStatusSnr, PeakOverNoiseOnceAKeyWasTouched)
{
    const SnrCase cases[] = {
        {"never touched", Noise(3, 300), -1, "信噪比 -", false, 0},
        {"touched for 15 samples: no mean yet", Join({Noise(3, 200), Repeat(60, 15), Noise(3, 50)}), -1, "信噪比 -",
         false, 1},
        {"touched for 16 samples", Join({Noise(3, 200), Repeat(60, 16), Noise(3, 50)}), 60, "信噪比 10.0", false, 1},
        // Means of 50..65 up to 54..69: the largest, 61.5, truncates to 61.
        {"the largest 16-sample mean", Join({Noise(3, 200), [] {
                                                 std::vector<int> ramp;
                                                 for (int v = 50; v < 70; ++v)
                                                     ramp.push_back(v);
                                                 return ramp;
                                             }()}),
         61, "信噪比 10.2", false, 1},
        {"the larger of two touches", Join({Noise(3, 200), Repeat(40, 30), Noise(3, 50), Repeat(45, 30)}), 45,
         "信噪比 7.5", false, 2},
        {"peak-to-peak 0 counts as 1", Join({Repeat(0, 200), Repeat(33, 20)}), 33, "信噪比 33.0", false, 1},
        {"below 5.0 is low", Join({Noise(3, 200), Repeat(29, 20)}), 29, "信噪比 4.8", true, 1},
        {"5.0 is not", Join({Noise(3, 200), Repeat(30, 20)}), 30, "信噪比 5.0", false, 1},
    };
    for (const SnrCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Level 20 is released below 15, so the ±3 noise between touches always releases.
        StatusRig rig({5}, 20);
        rig.feed(c.differences);
        EXPECT_EQ(rig.channel().peak, c.peak);
        EXPECT_EQ(rig.tile().snr, c.snr);
        EXPECT_EQ(rig.tile().snrLow, c.low);
        EXPECT_EQ(rig.channel().touchCount, c.touches);
    }
}

TEST(KeyStatusSnr, ClearingStatisticsForgetsPeaksAndCountsButNotTheNoise)
{
    StatusRig rig({5}, 20);
    // The first touch ends in the 50 noise samples. The second touch (10 samples of 60) is still
    // under way at the end.
    rig.feed(Join({Noise(3, 200), Repeat(60, 20), Noise(3, 50), Repeat(60, 10)}));
    ASSERT_EQ(rig.channel().touchCount, 2u);
    ASSERT_TRUE(rig.channel().touched);

    rig.status.ResetStatistics();
    EXPECT_EQ(rig.channel().touchCount, 0u);
    EXPECT_EQ(rig.channel().peak, -1);
    EXPECT_EQ(rig.tile().snr, "信噪比 -");
    // The noise window survives the reset, still at 6 from the ±3 noise.
    EXPECT_EQ(rig.channel().noisePeakToPeak, 6);
    EXPECT_TRUE(rig.channel().touched);

    // The touch under way is not counted again, but its samples from now on
    // make a peak; the next touch counts.
    rig.feed(Repeat(50, 16));
    EXPECT_EQ(rig.channel().touchCount, 0u);
    EXPECT_EQ(rig.channel().peak, 50);
    // The noise releases the key (−3 is below 15), so the 70s start a new touch that counts.
    rig.feed(Join({Noise(3, 40), Repeat(70, 16)}));
    EXPECT_EQ(rig.channel().touchCount, 1u);
    EXPECT_EQ(rig.channel().peak, 70);
}

TEST(KeyStatusLevel, DeviceThresholdsWhenTheFramesCarryThemElseTheCompareValue)
{
    struct LevelCase
    {
        const char *name;
        int32_t thresholdsPresent;
        bool thresholdsKnown; // false: a replay
        int level0, level1;
        bool touched0, touched1;
        const char *levelText0;
        KeyStatus::LevelSource source;
    };
    const LevelCase cases[] = {
        // Type 3 frames: compare value 9, device thresholds 50 and 80.
        {"type 3, live", 1, true, 50, 80, true, false, "阈值 50", KeyStatus::LevelSource::DeviceThresholds},
        {"type 3, replayed", 1, false, 9, 9, true, true, "比较值 9（阈值未知）",
         KeyStatus::LevelSource::CompareValue},
        // Type 0 and 1 frames carry no thresholds.
        {"type 0, live", 0, true, 9, 9, true, true, "比较值 9", KeyStatus::LevelSource::CompareValue},
    };
    for (const LevelCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Two channels are fed the same samples but carry thresholds 50 and 80. With the
        // thresholds, 60 touches only the first channel. With compare value 9, it touches both.
        StatusRig rig({3, 8}, 9, c.thresholdsPresent, c.thresholdsKnown);
        rig.set->deviceThresholds[0] = 50;
        rig.set->deviceThresholds[1] = 80;
        // Only 4 samples of 60, so the touched state is tested without any peak mean forming.
        rig.feed(Join({Repeat(0, 20), Repeat(60, 4)}));
        EXPECT_EQ(rig.status.Source(), c.source);
        EXPECT_EQ(rig.channel(0).level, c.level0);
        EXPECT_EQ(rig.channel(1).level, c.level1);
        EXPECT_EQ(rig.channel(0).touched, c.touched0);
        EXPECT_EQ(rig.channel(1).touched, c.touched1);
        EXPECT_EQ(rig.tile(0).level, c.levelText0);
    }
}

TEST(KeyStatusRun, HiddenChannelsStandStillAndANewRunStartsAfresh)
{
    StatusRig rig({3, 8, 12}, 20);
    // The mask bit is the channel number, not the slot. Clearing bit 8 hides slot 1, which holds
    // channel 8.
    rig.set->displayMask = ~(1u << 8);
    rig.feed(Join({Noise(3, 100), Repeat(60, 20)}));
    EXPECT_TRUE(rig.channel(0).shown);
    EXPECT_FALSE(rig.channel(1).shown);
    EXPECT_EQ(rig.channel(0).touchCount, 1u);
    EXPECT_EQ(rig.channel(1).touchCount, 0u);
    // The hidden channel took no sample at all, not even a difference.
    EXPECT_FALSE(rig.channel(1).hasSample);
    EXPECT_EQ(rig.channel(1).channel, 8);
    EXPECT_EQ(rig.tile(1).title, "TK08");

    // Shown again, the channel takes up where it stood.
    rig.set->displayMask = ~0u;
    rig.feed(Repeat(60, 20));
    EXPECT_TRUE(rig.channel(1).shown);
    // Slot 1 sees the 60s for the first time and counts a touch. Slot 0 was already touched by the
    // earlier 60s and counts none.
    EXPECT_EQ(rig.channel(1).touchCount, 1u);
    EXPECT_EQ(rig.channel(0).touchCount, 1u);

    // The end of a run leaves no lamp lit.
    rig.status.ReleaseAll();
    EXPECT_FALSE(rig.channel(0).touched);
    // Releasing all channels clears the lamps but keeps the counts.
    EXPECT_EQ(rig.channel(0).touchCount, 1u);

    // A new run, with the same channels, forgets everything.
    rig.status.StartRun(true);
    EXPECT_EQ(rig.status.ChannelCount(), 0);
    // One sample is enough to rebuild the three channels with empty figures.
    rig.feed(Repeat(0, 1));
    EXPECT_EQ(rig.status.ChannelCount(), 3);
    EXPECT_EQ(rig.channel(0).touchCount, 0u);
    EXPECT_EQ(rig.channel(0).peak, -1);
    EXPECT_EQ(rig.channel(0).noiseSamples, 0);

    // A set with another channel list starts afresh too.
    rig.feed(Join({Noise(3, 100), Repeat(60, 20)}));
    rig.set->channelCount = 1;
    rig.set->channelNumbers[0] = 31;
    // The differing channel list alone is what resets the figures; no StartRun is called.
    rig.feed(Repeat(0, 1));
    EXPECT_EQ(rig.status.ChannelCount(), 1);
    EXPECT_EQ(rig.channel(0).channel, 31);
    EXPECT_EQ(rig.channel(0).touchCount, 0u);
}

TEST(KeyStatusRun, ThirtyTwoChannelsAreEachJudgedOnTheirOwn)
{
    // The channel list is filled in by hand after construction, 32 slots numbered 31 down to 0.
    StatusRig rig({}, 20);
    rig.set->channelCount = 32;
    for (int s = 0; s < 32; ++s)
        rig.set->channelNumbers[s] = uint8_t(31 - s);
    // Slot s is pressed s times, 20 samples each.
    for (int round = 0; round < 32; ++round) {
        rig.set->sampleCount = 60;
        for (int s = 0; s < 32; ++s)
            for (int j = 0; j < 60; ++j)
                rig.set->differenceValues[s][j] = int16_t(round < s && j >= 30 && j < 50 ? 40 + s : (j % 2 ? 1 : -1));
        rig.status.OnSampleSet(*rig.set);
    }
    for (int s = 0; s < 32; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(rig.channel(s).channel, 31 - s);
        EXPECT_EQ(rig.channel(s).touchCount, uint32_t(s));
        EXPECT_EQ(rig.channel(s).peak, s == 0 ? -1 : 40 + s);
        EXPECT_EQ(rig.channel(s).noisePeakToPeak, 2);
    }
}

TEST(KeyStatusTile, TextsOfATile)
{
    KeyStatus::Channel c;
    c.channel = 3;
    EXPECT_EQ(MakeKeyStatusTile(c, 0, KeyStatus::LevelSource::CompareValue, true).title, "TK03");
    // A nonzero key index adds the Key suffix. A channel without a sample shows a dash for its
    // difference and its noise.
    const KeyStatusTile blank = MakeKeyStatusTile(c, 2, KeyStatus::LevelSource::CompareValue, true);
    EXPECT_EQ(blank.title, "TK03  Key2");
    EXPECT_EQ(blank.difference, "差值 -");
    EXPECT_EQ(blank.noise, "噪声 -");
    EXPECT_EQ(blank.touches, "触摸 0");

    c.hasSample = true;
    c.difference = -12;
    c.level = 60;
    c.noisePeakToPeak = 8;
    c.noiseStdDev = 2.06;
    c.snrTenths = 153;
    c.touchCount = 3;
    const KeyStatusTile tile = MakeKeyStatusTile(c, 0, KeyStatus::LevelSource::DeviceThresholds, true);
    EXPECT_EQ(tile.difference, "差值 -12");
    EXPECT_EQ(tile.level, "阈值 60");
    // The standard deviation is shown to one decimal: 2.06 becomes 2.1.
    EXPECT_EQ(tile.noise, "噪声 8  σ 2.1");
    // 153 tenths are shown as 15.3.
    EXPECT_EQ(tile.snr, "信噪比 15.3");
    EXPECT_EQ(tile.touches, "触摸 3");
}

// The 16 samples before a touch and the 16 from its lift on (the first
// sample below the release level and the 15 after it) are no noise; the 17th
// on either side is. Markers tell them apart: -9 and 9 must stay out, -5 and
// 5 must be in (level 40, released below 30).
TEST(KeyStatusNoise, ExactlySixteenSamplesEachSideOfATouchAreLeftOut)
{
    // 60 zeros, then −5 as the 17th sample before the touch, then the kEdgeGuard samples of −9
    // that the guard must drop.
    const std::vector<int> before = Join({Repeat(0, 60), {-5}, Repeat(-9, KeyStatus::kEdgeGuard)});
    // The kEdgeGuard nines after the lift, then 5 as the 17th, then trailing zeros. Those zeros
    // are the latest kEdgeGuard samples and are held back.
    const std::vector<int> after = Join({Repeat(9, KeyStatus::kEdgeGuard), {5}, Repeat(0, KeyStatus::kEdgeGuard)});
    // One touch leaves 60 zeros, −5 and 5, giving 62 samples with mean 0. Peak-to-peak is 10 and
    // the variance is 50/62. In the second case, the 20 extra zeros beyond the held-back 16 join
    // the 5, giving 21 samples. In the third case, the 20-sample gap between touches is shorter
    // than both guards together, so none of it is noise.
    const NoiseCase cases[] = {
        // 60 zeros, -5 and 5.
        {"one touch", Join({before, Repeat(100, 20), after}), 10, std::sqrt(50.0 / 62), 62},
        {"fewer than 16 before: all of them left out",
         Join({Repeat(-9, 5), Repeat(100, 20), after, Repeat(0, 20)}), 5, [] {
             // 5 and 20 zeros.
             const double mean = 5.0 / 21;
             return std::sqrt(((5 - mean) * (5 - mean) + 20 * mean * mean) / 21);
         }(), 21},
        {"a second touch soon after the first: the gap is no noise",
         Join({before, Repeat(100, 20), Repeat(9, 20), Repeat(100, 20), after}), 10, std::sqrt(50.0 / 62), 62},
    };
    for (const NoiseCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (int perSet : {1, 16, 128}) {
            SCOPED_TRACE(perSet);
            StatusRig rig;
            // Set sizes of 1, 16 and 128 put set boundaries on the guard edges and away from them.
            rig.feed(c.differences, perSet);
            EXPECT_EQ(rig.channel().noisePeakToPeak, c.peakToPeak);
            EXPECT_NEAR(rig.channel().noiseStdDev, c.stdDev, 1e-9);
            EXPECT_EQ(rig.channel().noiseSamples, c.samples);
        }
    }
}
