// kelvra-cli stats FILE.csv [--json]

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "acquisition/DataFileStats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char kHelp[] =
    "usage: kelvra-cli stats FILE.csv [--json]\n"
    "\n"
    "Per channel of a data file: frames; minimum, maximum and mean of the base,\n"
    "current and difference values; the noise, as the peak-to-peak spread of the\n"
    "difference values over the quietest 128 consecutive frames. Data lines that do\n"
    "not hold the header's fields are counted and reported, and left out of the\n"
    "figures of every channel.\n"
    "\n"
    "  --json   one JSON document instead of a table\n"
    "\n"
    "Exit status: 0 done, 1 the file cannot be read or has misfit lines, 2 bad usage.";

QJsonObject SeriesJson(const DataFileStats::Series &s)
{
    return QJsonObject{{"min", s.minimum}, {"max", s.maximum}, {"mean", s.mean}};
}

// Minimum, maximum and mean, each right-aligned in 8 columns.
QString SeriesText(const DataFileStats::Series &s)
{
    // The minimum and maximum are padded as they are and the mean is shown with one decimal: -3,
    // 250 and 12.34 give "      -3     250    12.3".
    return QStringLiteral("%1%2%3").arg(QStringLiteral("%1").arg(s.minimum, 8), QStringLiteral("%1").arg(s.maximum, 8),
                                        QStringLiteral("%1").arg(QString::number(s.mean, 'f', 1), 8));
}

} // namespace

int RunStatsCommand(const QStringList &args)
{
    CliArguments cli(QStringLiteral("stats"), QString::fromUtf8(kHelp));
    cli.Flag(QStringLiteral("--json")).Positionals(1, 1);
    if (const auto result = cli.Parse(args); result != CliArguments::Parsed)
        return CliArguments::ExitFor(result);

    const QString path = cli.Positional().first();
    DataFileStats stats;
    QString error;
    if (!ComputeDataFileStats(path, &stats, &error)) {
        ReportProblem(path, error.startsWith(u"the first line") ? 1 : 0, error);
        return CliProblems;
    }

    if (cli.IsSet(QStringLiteral("--json"))) {
        QJsonArray channels;
        for (const DataFileStats::Channel &c : stats.channels)
            channels.append(QJsonObject{{"channel", c.channel},
                                        {"name", QStringLiteral("TK%1").arg(c.channel, 2, 10, QChar(u'0'))},
                                        {"frames", qint64(c.frames)},
                                        {"base", SeriesJson(c.base)},
                                        {"current", SeriesJson(c.current)},
                                        {"difference", SeriesJson(c.difference)},
                                        {"noisePeakToPeak", c.noisePeakToPeak},
                                        {"noiseWindowStart", qint64(c.noiseWindowStart)},
                                        {"noiseWindowFrames", qint64(c.noiseWindowFrames)}});
        PrintOut(QString::fromUtf8(QJsonDocument(QJsonObject{{"file", path},
                                                             {"frames", qint64(stats.frames)},
                                                             {"headerFields", stats.headerFields},
                                                             {"misfitLines", qint64(stats.misfitLines)},
                                                             {"channels", channels}})
                                       .toJson(QJsonDocument::Indented)));
    } else {
        QString text = QStringLiteral("%1: %2 frames, %3 channel(s)\n")
                           .arg(path, QString::number(stats.frames), QString::number(stats.channels.size()));
        text += QStringLiteral("channel   frames |       base: min/max/mean |    current: min/max/mean "
                               "| difference: min/max/mean | noise p-p\n");
        for (const DataFileStats::Channel &c : stats.channels)
            text += QStringLiteral("TK%1 %2 |%3 |%4 |%5 | %6\n")
                        .arg(QStringLiteral("%1").arg(c.channel, 2, 10, QChar(u'0')),
                             QStringLiteral("%1").arg(c.frames, 11), SeriesText(c.base), SeriesText(c.current),
                             SeriesText(c.difference), QStringLiteral("%1").arg(c.noisePeakToPeak, 9));
        PrintOut(text);
    }
    // Misfit lines are reported after the figures were printed. The output still appears, but the
    // exit status is CliProblems.
    if (stats.misfitLines > 0) {
        ReportProblem(path, 0, QStringLiteral("%1 data line(s) did not hold the header's %2 fields")
                                   .arg(QString::number(stats.misfitLines), QString::number(stats.headerFields)));
        return CliProblems;
    }
    return CliOk;
}
