#pragma once

#include <QString>

// The vertical range of one waveform chart as kept in the application profile.
struct AxisRange
{
    int minimum = 0;
    int maximum = 0;
    bool operator==(const AxisRange &) const = default;
};

// Chart indexes of the waveform view.
enum WaveChart { kBaseChart = 0, kCurrentChart = 1, kDifferenceChart = 2, kWaveChartCount = 3 };

// The span a chart shows for a stored pair. An equal minimum and maximum span
// nothing, which a chart cannot show: it shows one count either side instead.
// Doubles, so that the widened ends of the 32-bit extremes stay exact.
struct ShownAxisSpan
{
    double lower = 0;
    double upper = 0;
};
ShownAxisSpan AxisSpanToShow(const AxisRange &range);

// The profile section of a chart: "RawData" (base), "BaseLine" (current), "Differ".
QString AxisRangeSection(int chart);
// The range built in for a chart when the profile holds none.
AxisRange DefaultAxisRange(int chart);

// Reads "MIN" and "MAX" of the chart's section from the application profile. A
// value that is not a number reads as its leading digits, or 0. The pair is
// returned as stored, even when the minimum is above the maximum.
AxisRange LoadAxisRange(int chart);
// Writes the pair as decimal text to "MIN" and "MAX" of the chart's section.
void SaveAxisRange(int chart, const AxisRange &range);

// Whether the chart's range follows its data ("自动量程"): "AUTO" of the
// chart's section, "1" or "0". When missing: off if the section holds a range
// (it holds), on if nothing was ever set for the chart.
bool LoadAutoRange(int chart);
void SaveAutoRange(int chart, bool on);

// Whether the charts' X axis shows seconds rather than sample numbers:
// "SECONDS" of the section "TimeAxis", "1" or "0"; sample numbers when missing.
bool LoadTimeInSeconds();
void SaveTimeInSeconds(bool on);
