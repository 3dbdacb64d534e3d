#include "SampleSetMaker.h"
#include "views/WaveStore.h"

#include <gtest/gtest.h>

namespace {

int64_t Count(const WaveStore &store, int entry)
{
    const WaveStore::Series &s = store.series(entry);
    return s.id ? int64_t(s.history->count()) : -1;
}

} // namespace

TEST(WaveStore, DisplayMaskDecidesWhichSeriesAreDrawnAndHiddenOnesKeepTheirHistory)
{
    WaveStore store;
    // Channels 0, 1, 2; channel 1 outside the mask: held, not drawn.
    store.AddSampleSet(*MakeSampleSet({0, 1, 2}, 5, 0, 0b101));
    for (int entry : {0, 1, 2, 32, 33, 34})
        EXPECT_EQ(Count(store, entry), 5) << entry;
    EXPECT_TRUE(store.drawn(0));
    EXPECT_FALSE(store.drawn(1));
    EXPECT_FALSE(store.drawn(33));
    EXPECT_TRUE(store.drawn(34));
    // The combined layout draws no differences; base and current share chart 0.
    EXPECT_EQ(Count(store, 64), -1);
    EXPECT_FALSE(store.drawn(64));
    EXPECT_EQ(store.SeriesCountOnChart(0), 6);
    EXPECT_EQ(store.series(32).colour, 32);
    EXPECT_EQ(store.series(2).colour, 2);

    // Channel 2 leaves the mask: not drawn, still the same series taking points.
    const uint64_t id2 = store.series(2).id;
    store.AddSampleSet(*MakeSampleSet({0, 1, 2}, 5, 5, 0b001));
    EXPECT_FALSE(store.drawn(2));
    EXPECT_FALSE(store.drawn(34));
    EXPECT_EQ(Count(store, 2), 10);
    EXPECT_EQ(store.series(2).id, id2);

    // Back in the mask, told between sets (a click on the legend): drawn at
    // once, with everything it took meanwhile.
    store.SetShownMask(0b111);
    EXPECT_TRUE(store.drawn(1));
    EXPECT_TRUE(store.drawn(2));
    EXPECT_EQ(Count(store, 1), 10);
    EXPECT_EQ(store.timeline().x(store.series(1).history->stretches()[0].timelineFirst), 0u);
    // The next set's mask is the owner's again.
    store.AddSampleSet(*MakeSampleSet({0, 1, 2}, 5, 10, 0b100));
    EXPECT_EQ(store.shownMask(), 0b100u);
    EXPECT_FALSE(store.drawn(0));
    EXPECT_TRUE(store.drawn(2));
}

TEST(WaveStore, MaskBitIsChannelNumberModulo32)
{
    WaveStore store;
    // Channel 33 is governed by bit 1.
    store.AddSampleSet(*MakeSampleSet({33, 4}, 3, 0, 1u << 1));
    EXPECT_TRUE(store.drawn(0));
    EXPECT_FALSE(store.drawn(1));
}

TEST(WaveStore, RelocationWaitsForTheNextSampleSetAndStartsEmpty)
{
    WaveStore store;
    store.AddSampleSet(*MakeSampleSet({0, 1}, 10, 0));
    const uint64_t oldId = store.series(33).id;
    store.SetSplit(true);
    EXPECT_TRUE(store.relocationPending());
    // Nothing moves before the next sample set.
    EXPECT_EQ(store.series(33).chart, 0);
    EXPECT_EQ(Count(store, 33), 10);

    store.AddSampleSet(*MakeSampleSet({0, 1}, 4, 10));
    EXPECT_FALSE(store.relocationPending());
    for (int kind = 0; kind < 3; ++kind) {
        for (int slot = 0; slot < 2; ++slot) {
            const WaveStore::Series &s = store.series(kind * 32 + slot);
            EXPECT_EQ(s.chart, kind);
            EXPECT_EQ(s.colour, slot); // the split layout colours every kind by slot
            EXPECT_EQ(s.history->count(), 4u);
        }
    }
    EXPECT_NE(store.series(33).id, oldId);

    // And back: the difference series disappear, the others start again on chart 0.
    store.SetSplit(false);
    store.AddSampleSet(*MakeSampleSet({0, 1}, 2, 14));
    EXPECT_EQ(Count(store, 64), -1);
    EXPECT_EQ(Count(store, 65), -1);
    EXPECT_EQ(store.series(33).chart, 0);
    EXPECT_EQ(store.series(33).colour, 33);
    EXPECT_EQ(Count(store, 33), 2);
}

TEST(WaveStore, ScrollingDisplayTrimsOnlyWithTheNextSampleSet)
{
    WaveStore store;
    uint32_t number = 0;
    for (int i = 0; i < 10; ++i, number += 128)
        store.AddSampleSet(*MakeSampleSet({0}, 128, number));
    EXPECT_EQ(Count(store, 0), 1280);

    store.SetDisplayMode(1);
    EXPECT_EQ(Count(store, 0), 1280);
    store.AddSampleSet(*MakeSampleSet({0}, 128, number));
    number += 128;
    EXPECT_EQ(Count(store, 0), 1000);
    // The newest 1000 samples remain: numbers 408 to 1407.
    const SeriesHistory &h = *store.series(0).history;
    EXPECT_EQ(store.timeline().x(h.firstTimelineIndex(store.timeline().end())), number - 1000);
    double lo, hi;
    h.valueRange(h.begin(), h.end(), lo, hi);
    EXPECT_EQ(lo, 1000);
    EXPECT_EQ(hi, 1127);

    // Back to the compressed display: the 1000 stay and grow again.
    store.SetDisplayMode(0);
    store.AddSampleSet(*MakeSampleSet({0}, 128, number));
    EXPECT_EQ(Count(store, 0), 1128);
}

TEST(WaveStore, ScrollingDisplayKeepsMemoryBounded)
{
    WaveStore store;
    store.SetDisplayMode(1);
    for (uint32_t i = 0; i < 2000; ++i)
        store.AddSampleSet(*MakeSampleSet({0, 1, 2, 3}, 128, i * 128));
    EXPECT_EQ(Count(store, 0), 1000);
    // The frames are dropped with the points that used them, whole blocks at a time.
    EXPECT_LT(store.timeline().end() - store.timeline().begin(), 1000u + 2 * FrameHistory::kBlockFrames);
    const uint64_t bytes = store.bytes();
    for (uint32_t i = 2000; i < 3000; ++i)
        store.AddSampleSet(*MakeSampleSet({0, 1, 2, 3}, 128, i * 128));
    EXPECT_LE(store.bytes(), bytes + 64 * 1024);
}

TEST(WaveStore, EmptySampleSetCreatesSeriesWithoutPoints)
{
    WaveStore store;
    store.AddSampleSet(*MakeSampleSet({0, 1, 2}, 0, 0));
    EXPECT_EQ(Count(store, 0), 0);
    EXPECT_EQ(Count(store, 34), 0);
    EXPECT_EQ(store.SeriesCountOnChart(0), 6);
}

TEST(WaveStore, ClearingRemovesEverySeriesAndKeepsTheDisplayMode)
{
    WaveStore store;
    store.RemoveAllSeries(); // nothing to remove: harmless
    store.SetDisplayMode(1);
    store.AddSampleSet(*MakeSampleSet({0, 1}, 3, 0));
    store.RemoveAllSeries();
    for (int e = 0; e < WaveStore::kSeriesCount; ++e)
        EXPECT_EQ(store.series(e).id, 0u);
    EXPECT_EQ(store.displayMode(), 1);
    store.AddSampleSet(*MakeSampleSet({0, 1}, 3, 3));
    EXPECT_EQ(Count(store, 0), 3);
}

TEST(WaveStore, ThirtyTwoChannelsWithExtremeValues)
{
    std::vector<int> channels;
    for (int c = 0; c < 32; ++c)
        channels.push_back(c);
    auto set = MakeSampleSet(channels, 128, 0);
    set->baseValues[31][0] = 65535;
    set->baseValues[31][1] = 0;
    set->differenceValues[31][0] = -32768;
    set->differenceValues[31][1] = 32767;
    WaveStore store;
    store.SetSplit(true);
    store.AddSampleSet(*set);
    EXPECT_EQ(store.SeriesCountOnChart(0), 32);
    EXPECT_EQ(store.SeriesCountOnChart(2), 32);
    double lo, hi;
    const SeriesHistory &base = *store.series(31).history;
    base.valueRange(base.begin(), base.end(), lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 65535);
    const SeriesHistory &diff = *store.series(95).history;
    diff.valueRange(diff.begin(), diff.end(), lo, hi);
    EXPECT_EQ(lo, -32768);
    EXPECT_EQ(hi, 32767);
    EXPECT_EQ(diff.value(0), -32768);
}
