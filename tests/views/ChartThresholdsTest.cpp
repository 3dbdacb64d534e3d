#include "chipconfig/ChipDefinition.h"
#include "keytest/KeyTestResults.h"
#include "model/SampleSet.h"
#include "views/ChartThresholds.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Source = ChartThresholds::Source;

// A set of channels 8 and 3 (slots 0 and 1), device thresholds 41 and 42.
std::unique_ptr<SampleSet> DeviceSet(int thresholdsPresent, int differenceMode = 1)
{
    auto set = std::make_unique<SampleSet>();
    set->channelCount = 2;
    set->channelNumbers[0] = 8;
    set->channelNumbers[1] = 3;
    set->deviceThresholds[0] = 41;
    set->deviceThresholds[1] = 42;
    set->thresholdsPresent = thresholdsPresent;
    set->differenceMode = differenceMode;
    return set;
}

// Channel 8 offered by the header, enabled or not, with threshold 60.
ChipDefinition Chip(bool enabled)
{
    ChipDefinition chip;
    chip.ChannelAvailable[8] = 1;
    chip.ChannelEnabled[8] = enabled ? 1 : 0;
    chip.ChannelThreshold[8] = 60;
    chip.ChannelThreshold[3] = 70; // not offered: never drawn
    return chip;
}

// Key 1 on channel 8 changed by 200 when pressed; key 2 on channel 3 was not seen.
KeyTestResults Results()
{
    KeyTestResults r;
    r.testedCount = 2;
    r.testedChannels[0] = 8;
    r.results[0] = 200;
    r.testedChannels[1] = 3;
    r.results[1] = 0;
    return r;
}

TEST(ChartThresholds, TheDeviceThenThePageThenTheKeyTestChoose)
{
    struct Case
    {
        const char *what;
        int thresholdsPresent; // -1: no sample set seen
        bool replay;
        int chip;    // -1 none, 0 channel 8 disabled, 1 enabled
        int percent; // 0: no key test results
        ChartThresholds::Choice channel8, channel3;
    };
    const Case cases[] = {
        {"nothing told", -1, false, -1, 0, {}, {}},
        {"device", 1, false, 1, 50, {Source::Device, 41}, {Source::Device, 42}},
        {"frames without thresholds: the page", 0, false, 1, 50, {Source::Configured, 60}, {}},
        {"a replayed file: the page", 1, true, 1, 50, {Source::Configured, 60}, {}},
        {"disabled on the page: the key test", 0, false, 0, 50, {Source::Suggested, 100}, {}},
        {"the key test at 40 %", 0, false, -1, 40, {Source::Suggested, 80}, {}},
        {"no percentage: no suggestion", 0, false, -1, 0, {}, {}},
    };
    for (const Case &c : cases) {
        ChartThresholds t;
        if (c.replay)
            t.SetDeviceThresholdsKnown(false);
        if (c.thresholdsPresent >= 0)
            t.TakeSampleSet(*DeviceSet(c.thresholdsPresent));
        const ChipDefinition chip = Chip(c.chip == 1);
        t.SetConfigured(c.chip >= 0 ? &chip : nullptr);
        t.SetSuggested(Results(), c.percent);
        EXPECT_EQ(t.For(8), c.channel8) << c.what;
        EXPECT_EQ(t.For(3), c.channel3) << c.what;
        EXPECT_EQ(t.For(12), ChartThresholds::Choice{}) << c.what;
    }
}

TEST(ChartThresholds, EachSourceCanBeTakenBackAndOnlyChangesCount)
{
    ChartThresholds t;
    const ChipDefinition chip = Chip(true);
    t.SetConfigured(&chip);
    t.SetSuggested(Results(), 50);
    EXPECT_TRUE(t.TakeSampleSet(*DeviceSet(1)));
    const uint64_t revision = t.Revision();
    // The same thresholds in every set of the run: nothing to draw again.
    EXPECT_FALSE(t.TakeSampleSet(*DeviceSet(1)));
    EXPECT_FALSE(t.SetConfigured(&chip));
    EXPECT_FALSE(t.SetSuggested(Results(), 50));
    EXPECT_EQ(t.Revision(), revision);
    // Another difference mode is a change: the combined layout's lines move.
    EXPECT_TRUE(t.TakeSampleSet(*DeviceSet(1, 0)));
    EXPECT_EQ(t.DifferenceMode(), 0);

    EXPECT_TRUE(t.ForgetDevice()); // the run ended
    EXPECT_EQ(t.For(8), (ChartThresholds::Choice{Source::Configured, 60}));
    EXPECT_TRUE(t.SetConfigured(nullptr)); // the page shows no chip
    EXPECT_EQ(t.For(8), (ChartThresholds::Choice{Source::Suggested, 100}));
    EXPECT_TRUE(t.SetSuggested(KeyTestResults{}, 50)); // a new test, nothing measured yet
    EXPECT_EQ(t.For(8), ChartThresholds::Choice{});
    // Thresholds known again (a live run after a replay) come with the next set.
    t.SetDeviceThresholdsKnown(false);
    EXPECT_FALSE(t.TakeSampleSet(*DeviceSet(1, 0)));
    t.SetDeviceThresholdsKnown(true);
    EXPECT_TRUE(t.TakeSampleSet(*DeviceSet(1, 0)));
    EXPECT_EQ(t.For(3), (ChartThresholds::Choice{Source::Device, 42}));
}

TEST(ChartThresholds, TheCombinedLayoutsLineIsWhereTheCurrentValueMakesTheDifference)
{
    EXPECT_EQ(CurrentAtThreshold(1000, 50, 0), 950.0);  // base - current
    EXPECT_EQ(CurrentAtThreshold(1000, 50, 1), 1050.0); // current - base
    EXPECT_EQ(CurrentAtThreshold(1000, 50, 7), std::nullopt);
}

} // namespace
