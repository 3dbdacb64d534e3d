#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class FrameHistory;
class SeriesHistory;

// The frames of a series whose sample numbers lie in [xLow, xHigh]: frames
// [first, last) in one run of never-decreasing numbers; the series' point of
// frame t is t + pointOffset. A series whose numbering restarted has several.
struct VisiblePiece
{
    uint64_t first, last;
    int64_t pointOffset;
};
void VisiblePieces(const FrameHistory &timeline, const SeriesHistory &series, double xLow, double xHigh,
                   std::vector<VisiblePiece> &out);

// Lowest and highest value of the series over [xLow, xHigh], from the stored
// values (not what a chart drew); false when no point lies there.
bool VisibleValueRange(const FrameHistory &timeline, const SeriesHistory &series, double xLow, double xHigh,
                       double &lo, double &hi);

// "TK03": the name of a channel number, as the debugging page writes it.
QString ChannelName(int channel);
// "基值", "当前值" or "差值".
QString ValueKindName(int kind);
