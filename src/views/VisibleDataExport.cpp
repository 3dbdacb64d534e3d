/*
 * Writes the shown series over an X range as CSV in bounded pieces, and picks the file name an
 * export goes to. VisiblePieces gives each column's visible frame ranges. Their union, merged into
 * ordered disjoint ranges, gives the rows, one per frame. A cursor per column walks that column's
 * own ranges in step with the rows. VisibleDataCsv gathers the pieces into one array, and
 * CsvExportPath checks and completes the chosen name.
 */
#include "VisibleDataExport.h"

#include "FrameHistory.h"
#include "SampleTime.h"
#include "SeriesHistory.h"
#include "VisibleSeries.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

bool WriteVisibleDataCsv(const FrameHistory &timeline, const std::vector<ExportedSeries> &columns, double xLow,
                         double xHigh, const std::function<bool(const QByteArray &piece)> &write,
                         const SampleTime *time)
{
    static const char *const kSuffix[3] = {"_base", "_current", "_diff"};
    // A time that is not Known() is treated as none, so there is no time_s column.
    if (time && !time->Known())
        time = nullptr;
    QByteArray csv = time ? "sample,time_s" : "sample";
    // Reserves past the piece size so that the line which crosses the limit rarely reallocates.
    csv.reserve(kVisibleCsvPieceBytes + 4096);
    std::vector<std::vector<VisiblePiece>> pieces(columns.size());
    std::vector<VisiblePiece> rows; // frame ranges any column holds
    for (size_t c = 0; c < columns.size(); ++c) {
        const ExportedSeries &col = columns[c];
        // The kind is clamped to 0..2 to pick a suffix. For example, channel 3 with kind 2 gives
        // "TK03_diff".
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
        // Ranges are half-open, so touching ranges merge too: [10,20) and [20,30) become [10,30).
        if (!merged.empty() && p.first <= merged.back().last)
            merged.back().last = std::max(merged.back().last, p.last);
        else
            merged.push_back(p);
    }

    // Each cursor only moves forward, which holds because t rises across the merged ranges.
    std::vector<size_t> next(columns.size(), 0); // each column's current piece
    char number[16];
    for (const VisiblePiece &range : merged) {
        for (uint64_t t = range.first; t < range.last; ++t) {
            csv += QByteArray::number(timeline.x(t));
            if (time) {
                csv += ',';
                csv += QByteArray::number(time->Seconds(timeline.x(t)), 'f', time->Decimals());
            }
            for (size_t c = 0; c < columns.size(); ++c) {
                csv += ',';
                const std::vector<VisiblePiece> &own = pieces[c];
                size_t &i = next[c];
                while (i < own.size() && own[i].last <= t)
                    ++i;
                if (i < own.size() && own[i].first <= t) {
                    // Adding the piece's offset turns the frame into the series' point index.
                    const uint64_t point = uint64_t(int64_t(t) + own[i].pointOffset);
                    const int n = std::snprintf(number, sizeof number, "%d", int(columns[c].history->value(point)));
                    csv.append(number, n);
                }
            }
            csv += '\n';
            // A piece may exceed the limit by up to one line.
            if (csv.size() >= kVisibleCsvPieceBytes) {
                if (!write(csv))
                    return false;
                csv.clear(); // keeps its capacity
            }
        }
    }
    // Returns true without another call when the last flush left nothing over.
    return csv.isEmpty() || write(csv);
}

QByteArray VisibleDataCsv(const FrameHistory &timeline, const std::vector<ExportedSeries> &columns, double xLow,
                          double xHigh, const SampleTime *time)
{
    QByteArray whole;
    // The result is ignored because this writer never returns false.
    WriteVisibleDataCsv(
        timeline, columns, xLow, xHigh,
        [&whole](const QByteArray &piece) {
            whole += piece;
            return true;
        },
        time);
    return whole;
}

QString CsvExportPath(const QString &chosen, QString *refusal)
{
    // Kinds of file a CSV export must not land in: a slip in the name would
    // otherwise leave, say, "波形.png" holding text.
    static const char *const kOtherKinds[] = {
        "png", "jpg", "jpeg", "bmp", "gif", "svg", "tif", "tiff", "pdf", "txt", "log", "md", "xlsx", "xls",
        "ods", "doc", "docx", "h", "hpp", "inc", "c", "cpp", "asm", "s", "ini", "json", "xml", "html", "zip",
        "kelvra-run"};
    const QString name = QFileInfo(chosen).fileName();
    // An empty file name comes, for example, from a path that ends in a separator.
    if (chosen.isEmpty() || name.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("没有给出文件名。");
        return {};
    }
    // A device or a folder chosen in the dialog stays as it is: the writer
    // refuses it and says what it is.
    const QFileInfo entry(chosen);
    if (name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) || (entry.exists() && !entry.isFile()))
        return chosen;
    for (const char *kind : kOtherKinds) {
        // Matches on '.' plus the extension. For example, "波形.png" is refused, "run1" becomes
        // "run1.csv" and "run.dat" becomes "run.dat.csv".
        if (name.endsWith(QLatin1Char('.') + QLatin1String(kind), Qt::CaseInsensitive)) {
            if (refusal)
                *refusal = QStringLiteral("“%1”是 .%2 文件的名字，可见数据只能导出为 CSV 文件：请用以 .csv 结尾的名字。")
                               .arg(name, QLatin1String(kind));
            return {};
        }
    }
    return chosen + QStringLiteral(".csv");
}
