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

// The same extent, remembered for one series between refreshes: while the
// series' visible frames keep their start and only grow (a chart following a
// run), only the new frames are read, so a long run costs no more per refresh
// than a short one.
class VisibleExtentCache
{
public:
    bool Range(const FrameHistory &timeline, const SeriesHistory &series, uint64_t seriesId, double xLow,
               double xHigh, double &lo, double &hi);

private:
    bool m_valid = false;
    uint64_t m_id = 0, m_first = 0, m_last = 0;
    int64_t m_offset = 0;
    double m_lo = 0, m_hi = 0;
};

// "TK03": the name of a channel number, as the debugging page writes it.
QString ChannelName(int channel);
// "基值", "当前值" or "差值".
QString ValueKindName(int kind);
