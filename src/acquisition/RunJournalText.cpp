#include "RunJournalText.h"

#include <QFileInfo>

namespace {

QString StartText(const RunJournalSummary &s)
{
    return s.header.started.isValid() ? s.header.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                      : QStringLiteral("?");
}

} // namespace

QString RunDurationText(int64_t ms)
{
    const int64_t seconds = ms / 1000;
    const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar(u'0'));
}

QString RunSummaryLine(const RunJournalSummary &s)
{
    if (!s.header.started.isValid() && !s.problem.isEmpty())
        return s.problem;
    QString line = QStringLiteral("%1  %2  %3  %4 baud  %5 frames  %6 MB")
                       .arg(StartText(s), RunDurationText(s.last.elapsedMs), s.header.port)
                       .arg(s.header.baudRate)
                       .arg(s.last.frames)
                       .arg(double(s.fileBytes) / (1 << 20), 0, 'f', 1);
    if (s.damaged)
        line += QStringLiteral("  (%1)").arg(s.problem);
    else if (!s.ended)
        line += QStringLiteral("  (no end entry)");
    return line;
}

QString RecentRunCaption(const RunJournalSummary &s)
{
    return QStringLiteral("%1  %2  %3  %4 帧")
        .arg(StartText(s), RunDurationText(s.last.elapsedMs), s.header.port)
        .arg(s.last.frames);
}

QString ReopeningRunText(const QString &name, qint64 bytesRead, qint64 bytesTotal)
{
    const int percent = bytesTotal > 0 ? int(100 * bytesRead / bytesTotal) : 0;
    return QStringLiteral("正在打开运行记录 %1：%2 %").arg(name).arg(percent);
}

QString ReopenedRunText(uint64_t frames, bool damaged, qint64 stoppedAt, qint64 fileBytes)
{
    QString text = QStringLiteral("运行记录回放结束：%1 帧").arg(frames);
    if (damaged)
        text += QStringLiteral("；记录在第 %1 字节处损坏（共 %2 字节），只回放到此处").arg(stoppedAt).arg(fileBytes);
    return text;
}

QString JournalStoppedText(const QString &reason)
{
    return QStringLiteral("运行记录已停止：%1").arg(reason);
}
