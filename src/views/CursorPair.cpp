/*
 * Formats the cursor readout: one line for each placed cursor, then a difference line when both
 * are placed.
 */
#include "CursorPair.h"

#include "SampleTime.h"
#include "VisibleSeries.h"

#include <QStringList>

namespace {
QString CursorLine(const char *name, const Readout &r, const SampleTime *axisTime)
{
    return QStringLiteral("%1  %2 %3  %4  值 %5")
        .arg(QLatin1String(name), ChannelName(r.channel), ValueKindName(r.kind), SampleText(r.sample, axisTime),
             QString::number(r.value));
}
} // namespace

QString CursorPairText(const CursorPair &cursors, const SampleTime *axisTime, const SampleTime &rate)
{
    QStringList lines;
    if (cursors.a.found)
        lines << CursorLine("A", cursors.a, axisTime);
    if (cursors.b.found)
        lines << CursorLine("B", cursors.b, axisTime);
    if (cursors.a.found && cursors.b.found) {
        // Signed, so B left of A gives a negative count; 1200 to 1450 at 100 frames/s gives 250
        // samples and 2.50 s.
        const int64_t samples = int64_t(cursors.b.sample) - int64_t(cursors.a.sample);
        QString line = QStringLiteral("B−A  %1 样本").arg(samples);
        if (rate.Known())
            line += QStringLiteral("  %1 s").arg(QString::number(double(samples) / rate.Rate(), 'f', rate.Decimals()));
        // The rate text is appended whether or not the rate is known.
        line += QStringLiteral("  值 %1  （%2）").arg(cursors.b.value - cursors.a.value).arg(rate.RateText());
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
