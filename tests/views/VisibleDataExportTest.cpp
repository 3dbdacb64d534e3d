/*
 * Checks the CSV export of visible chart data and the readout of the point under the mouse. Both
 * read a FrameHistory of sample sets through SeriesHistory objects that hold some of its samples.
 * VisibleDataCsv gives a header, then one line per sample in the range, with a cell per series
 * that is empty where the series has no point. WriteVisibleDataCsv hands the same text to a writer
 * in pieces. CsvExportPath checks a chosen file name, while NearestPoint and ReadoutText pick and
 * word the nearest stored point.
 */
#include "SampleSetMaker.h"
#include "views/FrameHistory.h"
#include "views/SampleTime.h"
#include "views/SeriesHistory.h"
#include "views/VisibleDataExport.h"
#include "views/WaveReadout.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Two channels (3 and 17) over one frame history: their base, current and
// difference series, as the waveform store keeps them. Channel 17's base
// series misses the middle set, so its cells there stay empty.
struct TwoChannels
{
    FrameHistory timeline;
    // Indexed [slot][kind], all on the shared timeline; kinds 0 to 2 become the _base, _current
    // and _diff columns.
    SeriesHistory series[2][3] = {{{timeline, 0, 0}, {timeline, 1, 0}, {timeline, 2, 0}},
                                  {{timeline, 0, 1}, {timeline, 1, 1}, {timeline, 2, 1}}};

    TwoChannels()
    {
        // Three sets of 10 samples fill samples 100 to 129; the checks read sample n at frame n -
        // 100.
        for (uint32_t first : {100u, 110u, 120u}) {
            auto set = MakeSampleSet({3, 17}, 10, first);
            const uint64_t frame = timeline.Append(*set);
            // Slot 1's kind 0 skips the set starting at 110, so samples 110 to 119 have no point
            // there.
            for (int s = 0; s < 2; ++s)
                for (int k = 0; k < 3; ++k)
                    if (!(s == 1 && k == 0 && first == 110))
                        series[s][k].append(10, frame);
        }
    }
    // The slot-then-kind order fixes the header's column order, and the pointers refer into this
    // object.
    std::vector<ExportedSeries> columns()
    {
        std::vector<ExportedSeries> out;
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 3; ++k)
                out.push_back({k, s == 0 ? 3 : 17, &series[s][k]});
        return out;
    }
};

TEST(VisibleDataExport, TheCsvHoldsTheHistorysValuesOverTheVisibleRange)
{
    TwoChannels data;
    // The range 105 to 124.5 takes whole samples 105 to 124, which is 20 lines.
    const QByteArray csv = VisibleDataCsv(data.timeline, data.columns(), 105, 124.5);
    const QList<QByteArray> lines = csv.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "sample,TK03_base,TK03_current,TK03_diff,TK17_base,TK17_current,TK17_diff");
    EXPECT_TRUE(csv.endsWith('\n'));

    // Read back: every sample from 105 to 124, each cell equal to the stored value.
    std::map<uint32_t, QList<QByteArray>> rows;
    // The text ends in a newline, so the last split piece is empty and skipped.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> cells = lines[i].split(',');
        ASSERT_EQ(cells.size(), 7) << lines[i].constData();
        rows[cells[0].toUInt()] = cells;
    }
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.begin()->first, 105u);
    EXPECT_EQ(rows.rbegin()->first, 124u);
    for (const auto &[sample, cells] : rows) {
        const uint64_t frame = sample - 100;
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 3; ++k) {
                // Series (s, k) sits at cell 1 + 3s + k after the sample, so TK17_diff is cell 6.
                const QByteArray &cell = cells[1 + 3 * s + k];
                if (s == 1 && k == 0 && sample >= 110 && sample < 120) {
                    EXPECT_TRUE(cell.isEmpty()) << sample;
                    continue;
                }
                bool ok = false;
                EXPECT_EQ(cell.toInt(&ok), data.timeline.Value(frame, k, s)) << sample << " " << s << " " << k;
                EXPECT_TRUE(ok) << sample;
            }
    }
}

TEST(VisibleDataExport, NothingVisibleGivesTheHeaderOnly)
{
    TwoChannels data;
    EXPECT_EQ(VisibleDataCsv(data.timeline, data.columns(), 500, 600),
              "sample,TK03_base,TK03_current,TK03_diff,TK17_base,TK17_current,TK17_diff\n");
    EXPECT_EQ(VisibleDataCsv(data.timeline, {}, 0, 1000), "sample\n");
}

TEST(VisibleDataExport, ALongRangeGoesOutInBoundedPiecesAndStopsWhenTheWriterFails)
{
    FrameHistory timeline;
    SeriesHistory a(timeline, 0, 0), b(timeline, 2, 1);
    // The last start below 100,000 is 99,968, giving 782 sets and 100,096 samples, which with the
    // header makes 100,097 newlines.
    for (uint32_t first = 0; first < 100000; first += 128) {
        auto set = MakeSampleSet({3, 17}, 128, first);
        const uint64_t frame = timeline.Append(*set);
        a.append(128, frame);
        b.append(128, frame);
    }
    const std::vector<ExportedSeries> columns = {{0, 3, &a}, {2, 17, &b}};
    std::vector<QByteArray> pieces;
    EXPECT_TRUE(WriteVisibleDataCsv(timeline, columns, 0, 1e9, [&](const QByteArray &piece) {
        pieces.push_back(piece);
        return true;
    }));
    ASSERT_GE(pieces.size(), 2u);
    QByteArray joined;
    for (const QByteArray &p : pieces) {
        EXPECT_LT(p.size(), kVisibleCsvPieceBytes + 100); // one line past the bound at most
        joined += p;
    }
    EXPECT_EQ(joined, VisibleDataCsv(timeline, columns, 0, 1e9));
    EXPECT_EQ(joined.count(QByteArrayLiteral("\n")), 1 + 100096);

    int calls = 0;
    // The writer fails on its first piece, so the export returns false and asks it nothing more.
    EXPECT_FALSE(WriteVisibleDataCsv(timeline, columns, 0, 1e9, [&](const QByteArray &) { return ++calls < 1; }));
    EXPECT_EQ(calls, 1) << "nothing more is made once the writer failed";
}

TEST(VisibleDataExport, WithTheAxisInSecondsATimeColumnFollowsTheSampleNumber)
{
    TwoChannels data;
    // Channel 3's base and channel 17's base and difference, as shown; channel
    // 17's base has no points from 110 on.
    const std::vector<ExportedSeries> shown = {{0, 3, &data.series[0][0]}, {0, 17, &data.series[1][0]},
                                               {2, 17, &data.series[1][2]}};
    // At 100 samples a second the time is sample / 100 with two decimals, so 108 gives 1.08. Bases
    // are 1000 + 10 × slot + the place in the set, so sample 110 restarts at 1000 and TK17_base is
    // empty there.
    const SampleTime rate(100);
    EXPECT_EQ(VisibleDataCsv(data.timeline, shown, 108, 111.5, &rate), "sample,time_s,TK03_base,TK17_base,TK17_diff\n"
                                                                       "108,1.08,1008,1018,-7\n"
                                                                       "109,1.09,1009,1019,-8\n"
                                                                       "110,1.10,1000,,1\n"
                                                                       "111,1.11,1001,,0\n");
    // A rate not known (a data file) writes no time, rather than a wrong one.
    const SampleTime unknown;
    // Only samples 128 and 129 fall in 128 to 200, and with no known rate there is no time_s
    // column.
    EXPECT_EQ(VisibleDataCsv(data.timeline, shown, 128, 200, &unknown), "sample,TK03_base,TK17_base,TK17_diff\n"
                                                                        "128,1008,1018,-7\n"
                                                                        "129,1009,1019,-8\n");
}

TEST(VisibleDataExport, TheFileNameGetsCsvAndANameOfAnotherKindIsRefused)
{
    struct Case
    {
        const char *chosen;
        const char *path; // empty: refused
    };
    const Case cases[] = {
        {"/home/a/波形数据.csv", "/home/a/波形数据.csv"},
        {"/home/a/run.CSV", "/home/a/run.CSV"},
        {"/home/a/run", "/home/a/run.csv"},
        {"/home/a/run.2026-12-17", "/home/a/run.2026-12-17.csv"}, // not a kind of file
        {"/home/a/tk.v2", "/home/a/tk.v2.csv"},
        {"/home/a/波形.png", ""},
        {"/home/a/report.PDF", ""},
        {"/home/a/notes.txt", ""},
        {"/home/a/table.xlsx", ""},
        {"/home/a/abc_touch_m0_lib_cfg.h", ""},
        {"/home/a/abc_touch_m0_lib_cfg.inc", ""},
        {"/home/a/2026-12-16_14-03-27.kelvra-run", ""},
        {"/dev/null", "/dev/null"}, // no regular file: the writer refuses it and says why
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        QString refusal;
        // Names ending in .csv in any case are kept, and some other names get .csv appended. Rows
        // with an empty path are refused, with the reason in refusal.
        const QString path = CsvExportPath(QString::fromUtf8(c.chosen), &refusal);
        EXPECT_EQ(path, QString::fromUtf8(c.path));
        if (path.isEmpty()) {
            const QString name = QString::fromUtf8(c.chosen).section(QLatin1Char('/'), -1);
            // The message names the last path part and its lower-cased text after the last dot, so
            // report.PDF gives pdf.
            const QString kind = name.section(QLatin1Char('.'), -1).toLower();
            EXPECT_EQ(refusal, QStringLiteral("“%1”是 .%2 文件的名字，可见数据只能导出为 CSV 文件：请用以 .csv 结尾的名字。")
                                   .arg(name, kind));
        } else {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        }
    }
}

TEST(WaveReadout, TheNearestSeriesAndItsStoredValue)
{
    TwoChannels data;
    std::vector<ReadoutSeries> shown;
    // Series 0 to 3 are TK03 base, TK03 current, TK17 base and TK17 current.
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 2; ++k)
            shown.push_back({k, s == 0 ? 3 : 17, &data.series[s][k]});
    // Base of slot s is 1000 + 10 s + j, current 2000 + s + j (j: sample within its set).
    // One pixel per sample and per count.
    struct Case
    {
        double x, y;
        int series;
        uint32_t sample;
        int value;
        const char *text;
    } cases[] = {
        {112.2, 1002, 0, 112, 1002, "TK03 基值  样本 112  值 1002"},
        {103.6, 1014, 2, 104, 1014, "TK17 基值  样本 104  值 1014"},
        {125.1, 2006.2, 3, 125, 2006, "TK17 当前值  样本 125  值 2006"},
    };
    for (const Case &c : cases) {
        // Samples 100 to 129 are visible. (103.6, 1014) goes to sample 104, where TK17 base is
        // 1000 + 10 + 4. (125.1, 2006.2) reads TK17 current as 2000 + 1 + 5.
        const Readout r = NearestPoint(data.timeline, shown, c.x, c.y, 100, 129, 1, 1);
        ASSERT_TRUE(r.found) << c.x;
        EXPECT_EQ(r.series, c.series) << c.x << " " << c.y;
        EXPECT_EQ(r.sample, c.sample) << c.x;
        EXPECT_EQ(r.value, c.value) << c.x;
        if (c.text)
            EXPECT_EQ(ReadoutText(r), QString::fromUtf8(c.text));
    }
    // Nothing within reach, or outside the visible range: no readout.
    EXPECT_FALSE(NearestPoint(data.timeline, shown, 200, 1000, 100, 300, 1, 1).found);
    EXPECT_FALSE(NearestPoint(data.timeline, shown, 110, 1000, 140, 300, 1, 1).found);
}

TEST(WaveReadout, ADenseChartReadsThePointNearestInX)
{
    // 4000 samples over 100 pixels: the cursor finds the series whose span of
    // values it is over, and reads that series' exact value at the nearest sample.
    FrameHistory timeline;
    SeriesHistory low(timeline, 0, 0), high(timeline, 0, 1);
    for (uint32_t first = 0; first < 4000; first += 100) {
        auto set = MakeSampleSet({0, 1}, 100, first); // base 1000 + 10 s + j, j = 0..99
        const uint64_t frame = timeline.Append(*set);
        low.append(100, frame);
        high.append(100, frame);
    }
    const std::vector<ReadoutSeries> shown = {{0, 0, &low}, {0, 1, &high}};
    // 100 pixels over 4000 samples is 0.025 pixels per sample. At sample 2050 (j = 50) the bases
    // are 1050 and 1060. y 1109 lies within high's span for that set, 1010 to 1109, and above
    // low's, so high's exact value is read.
    const Readout r = NearestPoint(timeline, shown, 2050.3, 1109, 0, 3999, 100.0 / 4000, 1);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.series, 1);
    EXPECT_EQ(r.sample, 2050u);
    EXPECT_EQ(r.value, 1000 + 10 + 50);
}

} // namespace
