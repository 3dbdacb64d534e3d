#include "SampleSetMaker.h"
#include "views/DecimateSeries.h"
#include "views/SeriesSummaryCache.h"
#include "views/WaveStore.h"

#include <gtest/gtest.h>

#include <vector>

// What the drawing summaries hand to the chart, fed through the waveform store
// as the view feeds it.
namespace {

// One channel whose base values are ys, numbered from firstNumber on.
std::unique_ptr<SampleSet> BaseValues(uint32_t firstNumber, const std::vector<uint16_t> &ys)
{
    auto set = MakeSampleSet({0}, int(ys.size()), firstNumber);
    for (size_t j = 0; j < ys.size(); ++j)
        set->baseValues[0][j] = ys[j];
    return set;
}

std::vector<double> Ys(const std::vector<ScreenPoint> &points)
{
    std::vector<double> ys;
    for (const ScreenPoint &p : points)
        ys.push_back(p.y);
    return ys;
}

} // namespace

TEST(DrawnPoints, ColumnsDrawFirstLowHighLastWhenRisingAndFirstHighLowLastWhenFalling)
{
    struct Case
    {
        std::vector<uint16_t> ys;
        std::vector<double> drawn;
    } cases[] = {
        {{10, 0, 50, 15, 18, 20}, {10, 0, 50, 20}}, // rising
        {{20, 50, 0, 12, 11, 10}, {20, 50, 0, 10}}, // falling
    };
    for (const Case &c : cases) {
        WaveStore store;
        store.AddSampleSet(*BaseValues(0, c.ys));
        const SeriesHistory &series = *store.series(0).history;
        std::vector<ScreenPoint> direct, summary;
        // One pixel column for all six points.
        DecimateSeries(store.timeline(), series, 0, 5, 1, direct);
        EXPECT_EQ(Ys(direct), c.drawn);
        SeriesSummaryCache cache;
        ASSERT_TRUE(cache.points(store.timeline(), series, store.series(0).id, 0, 5, 1, summary));
        EXPECT_EQ(Ys(summary), c.drawn);
    }
}

TEST(DrawnPoints, AColumnMadeOfSeveralPartsKeepsItsTrueLowAndHigh)
{
    // Restarted numbering over the same X range: the second pass has a
    // downward spike and an upward one, each in a column that the first pass
    // also fills.
    {
        WaveStore store;
        std::vector<uint16_t> flat(100, 2000), spiky(100, 2000);
        spiky[50] = 5;
        spiky[80] = 4000;
        for (uint32_t pass = 0; pass < 2; ++pass)
            store.AddSampleSet(*BaseValues(0, pass == 0 ? flat : spiky));
        std::vector<ScreenPoint> points;
        DecimateSeries(store.timeline(), *store.series(0).history, 0, 99, 10, points);
        double lo = 1e9, hi = -1e9;
        for (const ScreenPoint &p : points) {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
        EXPECT_EQ(lo, 5);
        EXPECT_EQ(hi, 4000);
    }
    // More than four single points in one column: five short passes over X 0..2,
    // the last with a spike at X 1.
    {
        WaveStore store;
        for (int pass = 0; pass < 5; ++pass)
            store.AddSampleSet(*BaseValues(0, {100, uint16_t(pass == 4 ? 1 : 100), 100}));
        std::vector<ScreenPoint> points;
        DecimateSeries(store.timeline(), *store.series(0).history, 0, 2, 3, points);
        bool spike = false;
        for (const ScreenPoint &p : points)
            spike = spike || (p.x == 1 && p.y == 1);
        EXPECT_TRUE(spike);
    }
}
