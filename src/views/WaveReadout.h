#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class FrameHistory;
class SampleTime;
class SeriesHistory;

// A series a chart shows, for the readout to search.
struct ReadoutSeries
{
    int kind = 0; // 0 base, 1 current, 2 difference
    int channel = 0;
    const SeriesHistory *history = nullptr;
};

// What lies under the cursor: the nearest series and its stored point there.
struct Readout
{
    bool found = false;
    int series = -1; // index into the list searched
    int kind = 0;
    int channel = 0;
    uint32_t sample = 0; // the point's sample number
    int value = 0;       // its exact value
};

// The stored point nearest to the cursor (x, y) in data units on a chart whose
// X axis shows [xLow, xHigh]; pixelsPerX and pixelsPerY turn data units into
// screen distance. Points more than `reach` pixels away in X are not looked
// at. Where a series holds many points within reach (a compressed chart), it is
// as near as its span of values there, and the point read is the one nearest
// in X.
Readout NearestPoint(const FrameHistory &timeline, const std::vector<ReadoutSeries> &series, double x, double y,
                     double xLow, double xHigh, double pixelsPerX, double pixelsPerY, double reach = 8);

// "TK03 基值  样本 1234  值 1500". With the time the X axis shows (a known
// rate): "TK03 基值  样本 1234（12.34 s）  值 1500  （100.0 帧/s）".
QString ReadoutText(const Readout &readout, const SampleTime *time = nullptr);
// "样本 1234", or with a time "样本 1234（12.34 s）".
QString SampleText(uint32_t sample, const SampleTime *time);
