#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class FrameHistory;
class SampleTime;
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
// its cell empty. With a time (the X axis in seconds), a column "time_s"
// follows the sample number: the frame's time in seconds, as many places as
// tell one sample from the next.
//
// The text goes to `write` in pieces of about kVisibleCsvPieceBytes, so that a
// long run's export needs no more memory than that; `write` returns false to
// stop, and then so does this function.
constexpr int kVisibleCsvPieceBytes = 1 << 20;
bool WriteVisibleDataCsv(const FrameHistory &timeline, const std::vector<ExportedSeries> &columns, double xLow,
                         double xHigh, const std::function<bool(const QByteArray &piece)> &write,
                         const SampleTime *time = nullptr);
// The same, whole.
QByteArray VisibleDataCsv(const FrameHistory &timeline, const std::vector<ExportedSeries> &columns, double xLow,
                          double xHigh, const SampleTime *time = nullptr);

// The file an export chosen as `chosen` writes: the name as it is when it
// ends in ".csv" (any case), else with ".csv" added. A name ending in the
// extension of another kind of file (a picture, a PDF, text, a spreadsheet, a
// config header, ...) is refused: an empty result, and `refusal` says why.
// An existing entry that is no regular file (a device) is returned as it is,
// for the writer to refuse.
QString CsvExportPath(const QString &chosen, QString *refusal);
