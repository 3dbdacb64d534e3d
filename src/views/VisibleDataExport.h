#pragma once

#include <QByteArray>

#include <vector>

class FrameHistory;
class SeriesHistory;

// One column of the exported table: a shown series and its channel number.
struct ExportedSeries
{
    int kind = 0; // 0 base, 1 current, 2 difference
    int channel = 0;
    const SeriesHistory *history = nullptr;
};

// The shown series over the visible X range [xLow, xHigh] as UTF-8 CSV, for
// spreadsheets and scripts: the header "sample,TK03_base,TK03_current,TK03_diff,..."
// (columns in the order given), then one line per stored frame that any of
// the series holds in that range, in the order received, with its sample
// number and the exact values; a series without a point at that frame leaves
// its cell empty.
QByteArray VisibleDataCsv(const FrameHistory &timeline, const std::vector<ExportedSeries> &columns, double xLow,
                          double xHigh);
