#include "VisibleDataExport.h"

#include "FrameHistory.h"
#include "SeriesHistory.h"
#include "VisibleSeries.h"

#include <algorithm>
#include <cstdio>

bool WriteVisibleDataCsv(const FrameHistory &timeline, const std::vector<ExportedSeries> &columns, double xLow,
                         double xHigh, const std::function<bool(const QByteArray &piece)> &write)
{
    static const char *const kSuffix[3] = {"_base", "_current", "_diff"};
    QByteArray csv = "sample";
    csv.reserve(kVisibleCsvPieceBytes + 4096);
    std::vector<std::vector<VisiblePiece>> pieces(columns.size());
    std::vector<VisiblePiece> rows; // frame ranges any column holds
    for (size_t c = 0; c < columns.size(); ++c) {
        const ExportedSeries &col = columns[c];
        csv += ',' + ChannelName(col.channel).toUtf8() + kSuffix[std::clamp(col.kind, 0, 2)];
        VisiblePieces(timeline, *col.history, xLow, xHigh, pieces[c]);
        // Pieces come in frame order; a series' frames only grow.
        rows.insert(rows.end(), pieces[c].begin(), pieces[c].end());
    }
    csv += '\n';

    // Merge the columns' frame ranges into one ordered list of disjoint ranges.
    std::sort(rows.begin(), rows.end(), [](const VisiblePiece &a, const VisiblePiece &b) { return a.first < b.first; });
    std::vector<VisiblePiece> merged;
    for (const VisiblePiece &p : rows) {
        if (!merged.empty() && p.first <= merged.back().last)
            merged.back().last = std::max(merged.back().last, p.last);
        else
            merged.push_back(p);
    }

    std::vector<size_t> next(columns.size(), 0); // each column's current piece
    char number[16];
    for (const VisiblePiece &range : merged) {
        for (uint64_t t = range.first; t < range.last; ++t) {
            csv += QByteArray::number(timeline.x(t));
            for (size_t c = 0; c < columns.size(); ++c) {
                csv += ',';
                const std::vector<VisiblePiece> &own = pieces[c];
                size_t &i = next[c];
                while (i < own.size() && own[i].last <= t)
                    ++i;
                if (i < own.size() && own[i].first <= t) {
                    const uint64_t point = uint64_t(int64_t(t) + own[i].pointOffset);
                    const int n = std::snprintf(number, sizeof number, "%d", int(columns[c].history->value(point)));
                    csv.append(number, n);
                }
            }
            csv += '\n';
            if (csv.size() >= kVisibleCsvPieceBytes) {
                if (!write(csv))
                    return false;
                csv.clear(); // keeps its capacity
            }
        }
    }
    return csv.isEmpty() || write(csv);
}

QByteArray VisibleDataCsv(const FrameHistory &timeline, const std::vector<ExportedSeries> &columns, double xLow,
                          double xHigh)
{
    QByteArray whole;
    WriteVisibleDataCsv(timeline, columns, xLow, xHigh, [&whole](const QByteArray &piece) {
        whole += piece;
        return true;
    });
    return whole;
}
