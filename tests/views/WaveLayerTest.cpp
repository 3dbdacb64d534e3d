#include "SampleSetMaker.h"
#include "views/DecimateSeries.h"
#include "views/FollowXRange.h"
#include "views/WaveLayer.h"
#include "views/WaveStore.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// The series layer against what it must show: each pixel column's lowest and
// highest value in the series' colour, and a picture kept from refresh to
// refresh that is the same as one drawn afresh.
namespace {

constexpr QRgb kRed = 0xffff0000u, kBlue = 0xff0000ffu;

struct Chart
{
    std::unique_ptr<QCustomPlot> plot = std::make_unique<QCustomPlot>();
    WaveLayer *layer = new WaveLayer(plot.get());

    Chart(double yLow, double yHigh)
    {
        plot->resize(420, 300);
        plot->yAxis->setRange(yLow, yHigh);
        plot->show();
        plot->replot(); // lays out the axis rectangle
    }
    int columns() const { return plot->axisRect()->width(); }
};

// Every series of the store on chart 0, red, blue, then the rest grey.
std::vector<WaveLayer::Line> Lines(const WaveStore &store)
{
    std::vector<WaveLayer::Line> lines;
    for (int e = 0; e < WaveStore::kSeriesCount; ++e) {
        const WaveStore::Series &s = store.series(e);
        if (s.id && s.chart == 0)
            lines.push_back({e, s.id, lines.empty() ? kRed : lines.size() == 1 ? kBlue : 0xff808080u});
    }
    return lines;
}

// The X range the view would follow.
void Follow(Chart &chart, const WaveStore &store)
{
    double lo = 1e300, hi = -1e300;
    for (int e = 0; e < WaveStore::kSeriesCount; ++e) {
        double a, b;
        if (store.series(e).id && SeriesXRange(store.timeline(), *store.series(e).history, a, b)) {
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
    }
    const FollowedXRange r = FollowXRange(lo, hi, chart.columns(), store.displayMode() != 0);
    chart.plot->xAxis->setRange(r.lower, r.upper);
}

void Draw(Chart &chart, const WaveStore &store)
{
    chart.layer->SetLines(&store, Lines(store));
    chart.plot->replot();
}

// One base channel whose values are given, numbered from firstNumber on.
std::unique_ptr<SampleSet> Values(uint32_t firstNumber, const std::vector<uint16_t> &values)
{
    auto set = MakeSampleSet({0}, int(values.size()), firstNumber);
    for (size_t j = 0; j < values.size(); ++j)
        set->baseValues[0][j] = values[j];
    return set;
}

} // namespace

TEST(WaveLayer, EachColumnShowsItsLowAndHighJoinedToItsNeighbours)
{
    // 1200 points over about 380 columns, a few per column, with spikes.
    std::vector<uint16_t> ys(1200);
    for (size_t i = 0; i < ys.size(); ++i)
        ys[i] = uint16_t(1100 + int((i * 37) % 61) - 30);
    ys[301] = 1290;
    ys[777] = 905;
    WaveStore store;
    for (size_t i = 0; i < ys.size(); i += 100)
        store.AddSampleSet(*Values(uint32_t(i), std::vector<uint16_t>(ys.begin() + ptrdiff_t(i), ys.begin() + ptrdiff_t(i) + 100)));
    Chart chart(900, 1300);
    chart.plot->xAxis->setRange(0, 1200);
    Draw(chart, store);
    const QImage &picture = chart.layer->Picture();
    const int columns = picture.width(), rows = picture.height();
    ASSERT_EQ(columns, chart.columns());
    ASSERT_LT(1200, 4 * columns); // every point is drawn, none summarised by the kept buckets

    auto rowOf = [&](double y) { return int(std::floor(double(rows - 1) - (y - 900) * rows / 400.0 + 0.5)); };
    const double perColumn = 1200.0 / columns;
    int spikeHigh = -1, spikeLow = -1;
    for (int c = 0; c < columns; ++c) {
        // The points of this column, and the last and first of its neighbours.
        const int first = int(std::ceil(c * perColumn)), end = int(std::ceil((c + 1) * perColumn));
        int top = -1, bottom = -1;
        for (int r = 0; r < rows; ++r)
            if (picture.pixel(c, r) == kRed) {
                if (top < 0)
                    top = r;
                bottom = r;
            }
        if (first >= end || end > 1200)
            continue;
        const auto [lo, hi] = std::minmax_element(ys.begin() + first, ys.begin() + end);
        double outerLo = *lo, outerHi = *hi;
        for (int n : {first - 1, end}) {
            if (n >= 0 && n < 1200) {
                outerLo = std::min(outerLo, double(ys[size_t(n)]));
                outerHi = std::max(outerHi, double(ys[size_t(n)]));
            }
        }
        ASSERT_GE(top, 0) << "column " << c << " is empty";
        EXPECT_LE(top, rowOf(*hi)) << "column " << c;
        EXPECT_GE(bottom, rowOf(*lo)) << "column " << c;
        EXPECT_GE(top, rowOf(outerHi) - 1) << "column " << c;
        EXPECT_LE(bottom, rowOf(outerLo) + 1) << "column " << c;
        if (first <= 301 && 301 < end)
            spikeHigh = c;
        if (first <= 777 && 777 < end)
            spikeLow = c;
    }
    // The spikes are in their own columns, and nothing but the series was drawn.
    ASSERT_GE(spikeHigh, 0);
    ASSERT_GE(spikeLow, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            ASSERT_TRUE(picture.pixel(c, r) == kRed || qAlpha(picture.pixel(c, r)) == 0) << c << "," << r;
}

TEST(WaveLayer, AKeptPictureIsTheSameAsOneDrawnAfresh)
{
    struct Case
    {
        const char *what;
        bool scrolling;
        bool holdX;                                 // a fixed X range, as the user's zoom
        std::function<void(WaveStore &, Chart &)> change;
        bool whole;                                 // the change draws the whole picture
    };
    // Two channels of the maker's values: base 1000 + 10 x slot + j rises within a set.
    auto more = [](uint32_t from, int n) {
        return [from, n](WaveStore &store, Chart &) { store.AddSampleSet(*MakeSampleSet({0, 1}, n, from)); };
    };
    const Case cases[] = {
        {"compressed, new points appended", false, false, more(1300, 20), false},
        {"compressed, a short set in the column of the last point", false, false, more(1300, 1), false},
        {"scrolling, the picture moves by whole columns", true, false, more(1300, 40), false},
        {"scrolling, moved again and again, round the picture's width",
         true, false,
         [](WaveStore &store, Chart &chart) {
             for (uint32_t from = 1300; from < 2600; from += 70) {
                 store.AddSampleSet(*MakeSampleSet({0, 1}, 70, from));
                 Follow(chart, store);
                 Draw(chart, store);
             }
         },
         false},
        {"a held range, new points within it", false, true, more(1300, 60), false},
        {"a held range, new points beyond it", false, true, more(5000, 60), false},
        {"sample numbers going back", false, false, more(200, 30), true},
        {"a new Y range", false, false, [](WaveStore &, Chart &chart) { chart.plot->yAxis->setRange(990, 1200); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WaveStore store;
        store.SetDisplayMode(c.scrolling ? 1 : 0);
        // Sets of 100, with the values folded so that columns hold rises and falls.
        for (uint32_t from = 0; from < 1300; from += 100)
            store.AddSampleSet(*MakeSampleSet({0, 1}, 100, from));
        Chart kept(1000, 1150);
        if (c.holdX)
            kept.plot->xAxis->setRange(0, 1400);
        else
            Follow(kept, store);
        Draw(kept, store);
        c.change(store, kept);
        if (!c.holdX)
            Follow(kept, store);
        Draw(kept, store);
        EXPECT_EQ(kept.layer->LastUpdateWasFull(), c.whole);
        if (!c.whole)
            EXPECT_LT(kept.layer->LastColumnsDrawn(), kept.columns() / 4);

        Chart fresh(0, 1);
        fresh.plot->yAxis->setRange(kept.plot->yAxis->range());
        fresh.plot->xAxis->setRange(kept.plot->xAxis->range());
        Draw(fresh, store);
        ASSERT_EQ(fresh.columns(), kept.columns());
        EXPECT_TRUE(fresh.layer->LastUpdateWasFull());
        const QImage &a = kept.layer->Picture(), &b = fresh.layer->Picture();
        ASSERT_EQ(a.size(), b.size());
        int differing = 0, firstColumn = -1;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++differing;
                    if (firstColumn < 0 || x < firstColumn)
                        firstColumn = x;
                }
        EXPECT_EQ(differing, 0) << "first differing column " << firstColumn;
        // Something was drawn at all.
        int coloured = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                coloured += qAlpha(b.pixel(x, y)) != 0;
        EXPECT_GT(coloured, b.width() / 4);
    }
}
