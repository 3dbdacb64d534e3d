#pragma once

#include "WaveReadout.h"

#include <QString>

class SampleTime;

// The two cursors an engineer places on the charts to measure between two
// points. Each is the stored point it was placed on: its series, sample
// number and exact value.
struct CursorPair
{
    Readout a, b; // `found` false: not placed

    bool Any() const { return a.found || b.found; }
    void Clear() { a = b = Readout{}; }
};

// The cursors' readout, a line for each placed cursor and, with both, one for
// their difference:
//   "A  TK03 差值  样本 1200  值 105"
//   "B  TK03 差值  样本 1450  值 3"
//   "B−A  250 样本  2.50 s  值 -102  （100.0 帧/s）"
// `axisTime` (the time the X axis shows, or null) adds each cursor's time;
// the difference gives seconds whenever `rate` is known and says which rate,
// else "帧率未知". Empty without cursors.
QString CursorPairText(const CursorPair &cursors, const SampleTime *axisTime, const SampleTime &rate);
