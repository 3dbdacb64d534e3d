/*
 * Turns journal summaries and reopening progress into the texts the user sees. Header strings, the
 * port above all, pass through PrintableText before they go into any line. RunDurationText formats
 * the elapsed time of the last index entry. The fields a quick summary left unknown show as "?" in
 * the recent-runs caption.
 */
#include "RunJournalText.h"

#include <QFileInfo>

namespace {

// Pads to at least two digits, so 7 gives "07". Longer numbers are kept whole.
QString TwoDigits(int64_t n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// The start is invalid when the header had no started line or one that would not parse. A valid
// start is stored in UTC and shown in local time.
QString StartText(const RunJournalSummary &s)
{
    return s.header.started.isValid() ? s.header.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                      : QStringLiteral("?");
}

} // namespace

QString PrintableText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            // The backslash is doubled so that an escape in the output cannot be confused with one
            // copied from the input.
            out += QStringLiteral("\\\\");
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
            if (QChar::isPrint(code))
                out += QStringView(text).mid(i, 2);
            else
                out += QStringLiteral("\\u{%1}").arg(uint(code), 0, 16);
            ++i;
        } else if (c == u' ' || (c.isPrint() && !c.isSurrogate())) {
            out += c;
        } else if (c.unicode() < 0x100) {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u{%1}").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString RunDurationText(int64_t ms)
{
    // Example: 3,909,000 ms is 3909 s, so h=1, m=5, s=9, giving "1:05:09". 7,500 ms gives "0:07",
    // with the minutes left unpadded when there are no hours.
    const int64_t seconds = ms / 1000;
    const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(QString::number(h), TwoDigits(m), TwoDigits(s));
    return QStringLiteral("%1:%2").arg(QString::number(m), TwoDigits(s));
}

QString RunSummaryLine(const RunJournalSummary &s)
{
    // With no valid start and a problem set, the header was not read, so only the problem is
    // shown.
    if (!s.header.started.isValid() && !s.problem.isEmpty())
        return PrintableText(s.problem);
    // The size is given in MiB with one decimal: 1,572,864 bytes gives "1.5".
    QString line = QStringLiteral("%1  %2  %3  %4 baud  %5 frames  %6 MB")
                       .arg(StartText(s), RunDurationText(s.last.elapsedMs), PrintableText(s.header.port),
                            QString::number(s.header.baudRate), QString::number(s.last.frames),
                            QString::number(double(s.fileBytes) / (1 << 20), 'f', 1));
    // A damage note takes the place of the missing-end note.
    if (s.damaged)
        line += QStringLiteral("  (%1)").arg(PrintableText(s.problem));
    else if (!s.ended)
        line += QStringLiteral("  (no end entry)");
    return line;
}

QString RecentRunCaption(const RunJournalSummary &s)
{
    const QString unknown = QStringLiteral("?");
    QString port = PrintableText(s.header.port);
    port.replace(u'&', QStringLiteral("&&")); // a menu item's "&" marks its key
    // Duration and frames show "?" when the summary is not known.
    return QStringLiteral("%1  %2  %3  %4 帧")
        .arg(StartText(s), s.known ? RunDurationText(s.last.elapsedMs) : unknown, port,
             s.known ? QString::number(s.last.frames) : unknown);
}

QString ReopeningRunText(const QString &name, qint64 bytesRead, qint64 bytesTotal)
{
    // A total of zero gives 0 and avoids a division by zero. Example: 512 of 2048 bytes gives 25.
    const int percent = bytesTotal > 0 ? int(100 * bytesRead / bytesTotal) : 0;
    return QStringLiteral("正在打开运行记录 %1：%2 %").arg(name, QString::number(percent));
}

QString ReopenedRunText(uint64_t frames, bool damaged, qint64 stoppedAt, qint64 fileBytes)
{
    QString text = QStringLiteral("运行记录回放结束：%1 帧").arg(frames);
    if (damaged)
        text += QStringLiteral("；记录在第 %1 字节处损坏（共 %2 字节），只回放到此处")
                    .arg(QString::number(stoppedAt), QString::number(fileBytes));
    return text;
}

QString JournalStoppedText(const QString &reason)
{
    return QStringLiteral("运行记录已停止：%1").arg(reason);
}
