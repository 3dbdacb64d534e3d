// Margins, cross-talk and the samples the key test keeps for them, on
// scripted sample sets.

#include "KeyTestRig.h"
#include "keytest/KeyFigures.h"

#include <gtest/gtest.h>

using namespace KeyTestColour;

namespace {

// Key 1 on TK3, key 2 on TK8: 128 noise samples peaking at noiseMax, three
// presses of key 1, then three missed attempts of key 2.
KeyTestRig RunKeyOne(int16_t noiseMax, std::array<int16_t, 3> presses, int percent)
{
    KeyTestRig rig({3, 8}, 1000);
    rig.test.SetPercent(percent);
    rig.feed(KeyTestRun::kNoiseSamples, [=](int s, int i) { return int16_t(s == 0 && i == 7 ? noiseMax : 0); });
    for (int16_t p : presses)
        rig.pressAndRelease(0, p);
    for (int attempt = 0; attempt < 3; ++attempt)
        rig.missAndRelease(1);
    return rig;
}

} // namespace

TEST(KeyFigures, MarginsInCountsAndAsAShareOfTheSuggestion)
{
    struct Case
    {
        const char *name;
        int16_t noiseMax;
        std::array<int16_t, 3> presses;
        int percent;
        int falseMargin, detectionMargin;
        double falseShare, detectionShare;
        bool passes;
        const char *cell;
        uint32_t background;
    };
    const Case cases[] = {
        // Touch change 100 at 50 %: threshold 50; the weakest press 60.
        {"comfortable", 8, {100, 60, 90}, 50, 42, 10, 0.84, 0.2, true, "+42/+10 TK8 0%", kResultCells},
        {"a press mean below the suggestion", 8, {100, 45, 100}, 50, 42, -5, 0.84, -0.1, false, "+42/-5 TK8 0%", kRed},
        {"the same press at 40 % is fine", 8, {100, 45, 100}, 40, 32, 5, 0.8, 0.125, true, "+32/+5 TK8 0%",
         kResultCells},
        {"noise above the suggestion", 45, {80, 80, 80}, 40, -13, 48, -13.0 / 32, 1.5, false, "-13/+48 TK8 0%", kRed},
        {"a margin of 0 does not pass", 50, {100, 100, 100}, 50, 0, 50, 0, 1, false, "+0/+50 TK8 0%", kResultCells},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyTestRig rig = RunKeyOne(c.noiseMax, c.presses, c.percent);
        ASSERT_TRUE(rig.finished);
        ASSERT_EQ(rig.test.Record().Keys().size(), 2u);
        const KeyFigures f = ComputeKeyFigures(rig.test.Record().Keys()[0], c.percent);
        EXPECT_TRUE(f.detected);
        EXPECT_EQ(f.falseDetectionMargin, c.falseMargin);
        EXPECT_EQ(f.detectionMargin, c.detectionMargin);
        EXPECT_DOUBLE_EQ(f.falseDetectionShare, c.falseShare);
        EXPECT_DOUBLE_EQ(f.detectionShare, c.detectionShare);
        EXPECT_EQ(f.Passes(), c.passes);
        EXPECT_EQ(rig.cell(0, KeyTestRun::MarginColumn).text.toStdString(), c.cell);
        EXPECT_EQ(rig.cell(0, KeyTestRun::MarginColumn).background, c.background);
        // Key 2 was never pressed.
        EXPECT_FALSE(ComputeKeyFigures(rig.test.Record().Keys()[1], c.percent).detected);
        EXPECT_EQ(rig.cell(1, KeyTestRun::MarginColumn).text.toStdString(), "-");
        EXPECT_EQ(rig.cell(1, KeyTestRun::MarginColumn).background, kRed);
    }
}

TEST(KeyFigures, APercentageChangeMovesTheMargins)
{
    KeyTestRig rig = RunKeyOne(8, {100, 60, 90}, 40);
    EXPECT_EQ(rig.cell(0, KeyTestRun::MarginColumn).text.toStdString(), "+32/+20 TK8 0%");
    rig.test.SetPercent(60); // 60 %: threshold 60, the weakest press meets it exactly
    EXPECT_EQ(rig.cell(0, KeyTestRun::MarginColumn).text.toStdString(), "+52/+0 TK8 0%");
    EXPECT_EQ(rig.cell(0, KeyTestRun::MarginColumn).background, kResultCells);
    rig.test.SetPercent(0); // no percentage: threshold 0
    EXPECT_EQ(rig.cell(0, KeyTestRun::MarginColumn).text.toStdString(), "-8/+60 TK8 0%");
    EXPECT_EQ(rig.cell(0, KeyTestRun::MarginColumn).background, kRed);
}

TEST(KeyFigures, CrossTalkIsTheWorstOtherTestedChannelWhileThePressRuns)
{
    struct Case
    {
        const char *name;
        int follow; // per cent of the press a neighbour on TK8 follows with
        const char *cell;
        uint32_t background;
    };
    const Case cases[] = {
        {"a neighbour following at 40 %", 40, "+50/+50 TK8 40%", kResultCells},
        {"a neighbour following at 60 %", 60, "+50/+50 TK8 60%", kRed},
        {"exactly half", 50, "+50/+50 TK8 50%", kRed},
        {"a quiet neighbour", 0, "+50/+50 TK12 10%", kResultCells},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // TK3 pressed with 100; TK8 follows; TK12 always shows 10; TK20 is
        // out of the mask and its 90 must not count.
        KeyTestRig rig({3, 8, 12, 20}, 1000);
        rig.set->displayMask = ~(1u << 20);
        rig.test.SetPercent(50);
        rig.quietNoise();
        const auto press = [&](int16_t v, int n) {
            rig.feed(n, [&](int s, int) {
                const int16_t values[] = {v, int16_t(v * c.follow / 100), int16_t(v ? 10 : 0), int16_t(v ? 90 : 0)};
                return values[s];
            });
        };
        for (int attempt = 0; attempt < 3; ++attempt) {
            press(100, KeyTestRun::kPressStreak);
            press(0, KeyTestRun::kReleaseStreak);
        }
        ASSERT_EQ(rig.test.Record().Keys().size(), 1u);
        const KeyRecord &key = rig.test.Record().Keys()[0];
        ASSERT_EQ(key.neighbours.size(), 2u);
        EXPECT_EQ(key.neighbours[0].channel, 8);
        EXPECT_EQ(key.neighbours[0].largest, c.follow);
        EXPECT_EQ(key.neighbours[1].channel, 12);
        EXPECT_EQ(rig.cell(0, KeyTestRun::MarginColumn).text.toStdString(), c.cell);
        EXPECT_EQ(rig.cell(0, KeyTestRun::MarginColumn).background, c.background);
    }
}

TEST(KeyFigures, CrossTalkIsMeasuredAgainstTheKeysTouchChange)
{
    // The neighbour's 30 comes with the weak press of 60 and is measured
    // against the key's touch change of 100, not against that press.
    KeyTestRig rig({3, 8}, 1000);
    rig.test.SetPercent(50);
    rig.quietNoise();
    for (int16_t v : {100, 60, 100}) {
        rig.feed(KeyTestRun::kPressStreak, [&](int s, int) { return s == 0 ? v : int16_t(v == 60 ? 30 : 5); });
        rig.feedOn(0, 0, KeyTestRun::kReleaseStreak);
    }
    const KeyFigures f = ComputeKeyFigures(rig.test.Record().Keys().at(0), 50);
    EXPECT_EQ(f.worstChannel, 8);
    EXPECT_DOUBLE_EQ(f.worstShare, 0.3);
    EXPECT_EQ(CrossTalkText(f), "TK8 30%");
}

TEST(KeyTestRecord, KeepsTheNoiseAndEachPressFromJustBeforeItsStreakToTheRelease)
{
    KeyTestRig rig({3}, 1000);
    rig.feed(KeyTestRun::kNoiseSamples, [](int, int i) { return int16_t(i % 7 - 3); });
    // Attempt 1: 20 quiet samples 1..20, a press of 128, 150 quiet.
    rig.feed(20, [](int, int i) { return int16_t(i + 1); });
    rig.feedOn(0, 80, KeyTestRun::kPressStreak);
    rig.feedOn(0, 0, KeyTestRun::kReleaseStreak);
    // Attempt 2 finds no press; attempt 3 is held and never let go.
    rig.missAndRelease(0);
    rig.feedOn(0, 90, KeyTestRun::kPressStreak + KeyTestRun::kAttemptSamples);
    ASSERT_TRUE(rig.finished);

    ASSERT_EQ(rig.test.Record().Keys().size(), 1u);
    const KeyRecord &key = rig.test.Record().Keys()[0];
    EXPECT_EQ(key.key, 1);
    EXPECT_EQ(key.channel, 3);
    EXPECT_EQ(key.preset, 1000);
    EXPECT_EQ(key.touchChange, 90);
    ASSERT_EQ(key.noise.size(), 128u);
    EXPECT_EQ(key.noise[10], 10 % 7 - 3);
    EXPECT_EQ(key.noiseMax, 3);
    EXPECT_EQ(key.noiseMin, -3);

    const KeyPressTrace &first = key.presses[0];
    EXPECT_EQ(first.mean, 80);
    ASSERT_EQ(first.samples.size(), size_t(16 + 128 + 150));
    EXPECT_EQ(first.streakStart, 16);
    EXPECT_EQ(first.samples[0], 5); // the last 16 of 1..20
    EXPECT_EQ(first.samples[15], 20);
    EXPECT_EQ(first.samples[16], 80);
    EXPECT_EQ(first.samples.back(), 0);

    EXPECT_EQ(key.presses[1].mean, 0);
    EXPECT_TRUE(key.presses[1].samples.empty());

    // Held: no lead (the streak started at once) and cut at 512 samples.
    const KeyPressTrace &third = key.presses[2];
    EXPECT_EQ(third.mean, 90);
    EXPECT_EQ(third.streakStart, 0);
    EXPECT_EQ(third.samples.size(), size_t(KeyPressTrace::kMaxSamples));
    // The failed attempt counts as no press for the weakest one.
    EXPECT_EQ(ComputeKeyFigures(key, 50).detectionMargin, 80 - 45);
}

TEST(KeyTestRecord, AGivenUpKeyKeepsNoPressesAndANewRunStartsAfresh)
{
    KeyTestRig rig({3, 8}, 1000);
    rig.quietNoise();
    rig.pressAndRelease(0, 70);
    rig.set->displayMask = ~(1u << 3); // key 1 leaves the mask while under test
    rig.feedOn(1, 0, 1);                // this set gives it up
    rig.pressAndRelease(1, 40);
    rig.pressAndRelease(1, 40);
    rig.pressAndRelease(1, 40);
    ASSERT_TRUE(rig.finished);
    ASSERT_EQ(rig.test.Record().Keys().size(), 1u);
    EXPECT_EQ(rig.test.Record().Keys()[0].channel, 8);
    for (const KeyPressTrace &p : rig.test.Record().Keys()[0].presses)
        EXPECT_EQ(p.mean, 40);

    // The record stays until the next run's noise is judged.
    rig.test.Start();
    rig.finished = false;
    rig.feedOn(0, 0, 100);
    EXPECT_EQ(rig.test.Record().Keys().size(), 1u);
    rig.feedOn(0, 0, 28);
    EXPECT_TRUE(rig.test.Record().Keys().empty());
}

TEST(KeyTestOffline, WithoutDeviceThresholdsThePresetIsADashAndNoiseIsJudgedByItsSum)
{
    KeyTestRig rig({3}, 0);
    rig.test.SetPresetsKnown(false);
    rig.feed(KeyTestRun::kNoiseSamples, [](int, int i) { return int16_t(i == 5 ? 9 : 0); });
    EXPECT_EQ(rig.messages.at(2).text, "Key1噪声正常！");
    for (int attempt = 0; attempt < 3; ++attempt)
        rig.pressAndRelease(0, 60);
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.cell(0, KeyTestRun::PresetColumn).text, "-");
    EXPECT_EQ(rig.test.Record().Keys().at(0).preset, -1);
}

// One rounding for the ratio: the dialog's cell, the figures every other view
// prints, and the verdict all read the same tenths, so a key never shows
// "5.0" and fails for an SNR below 5, nor shows 4.8 in one place and 4.9 in
// another.
TEST(KeyFigures, TheRatioIsRoundedOnceAndJudgedAsShown)
{
    struct Case
    {
        int16_t press;  // over a noise of -10 .. +10 (peak-to-peak 20)
        const char *shown;
        bool passes;
    };
    const Case cases[] = {
        {97, "4.9", false}, // 4.85: half up, in whole numbers
        {98, "4.9", false},
        {99, "5.0", true},  // 4.95 shows 5.0, so it passes
        {100, "5.0", true},
        {101, "5.1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.press);
        KeyTestRig rig({3}, 1000);
        rig.feed(KeyTestRun::kNoiseSamples, [](int, int i) { return int16_t(i == 0 ? 10 : i == 1 ? -10 : 0); });
        for (int attempt = 0; attempt < 3; ++attempt)
            rig.pressAndRelease(0, c.press);
        ASSERT_TRUE(rig.finished);
        const KeyFigures f = ComputeKeyFigures(rig.test.Record().Keys().at(0), 40);
        EXPECT_EQ(RatioText(f.snrTenths).toStdString(), c.shown);
        EXPECT_EQ(f.Passes(), c.passes);
        EXPECT_EQ(f.SnrTooLow(), !c.passes);
        EXPECT_EQ(rig.cell(0, KeyTestRun::RatioColumn).text.toStdString(), c.shown);
        EXPECT_EQ(rig.cell(0, KeyTestRun::RatioColumn).background, c.passes ? kResultCells : kRed);
    }
}

TEST(KeyFigures, ASuggestionOfZeroGivesTheMarginsNoShare)
{
    KeyTestRig rig = RunKeyOne(8, {100, 60, 90}, 0);
    const KeyFigures none = ComputeKeyFigures(rig.test.Record().Keys()[0], 0);
    EXPECT_FALSE(none.HasShares());
    EXPECT_EQ(MarginWithShareText(none.falseDetectionMargin, none.falseDetectionShare, none.HasShares()), "-8");
    const KeyFigures some = ComputeKeyFigures(rig.test.Record().Keys()[0], 50);
    EXPECT_EQ(MarginWithShareText(some.detectionMargin, some.detectionShare, some.HasShares()), "+10 (20%)");
}
