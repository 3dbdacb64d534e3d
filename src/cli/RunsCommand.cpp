// kelvra-cli runs list [--json] | export RUN -o FILE.csv | delete RUN

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"
#include "DecodedDataFile.h"

#include "acquisition/DataFileSink.h"
#include "acquisition/ReplayJournal.h"
#include "acquisition/RunJournalFolder.h"
#include "acquisition/RunJournalReader.h"
#include "acquisition/RunJournalText.h"
#include "model/SampleSet.h"
#include "platform/FileLock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>

namespace {

const char kHelp[] =
    "usage: kelvra-cli runs list [--json]\n"
    "       kelvra-cli runs export RUN -o FILE.csv\n"
    "       kelvra-cli runs delete RUN\n"
    "\n"
    "Every live run keeps the bytes it read from the port in a journal in the\n"
    "user's data folder (runs/). list shows them, newest first: start, duration,\n"
    "port, baud rate, frames and size. export decodes a run into a data file, as\n"
    "decode does, with the frame rules of the live run; a damaged journal is\n"
    "decoded up to the damage, which is reported (exit status 1). delete removes\n"
    "a run, never one that a live run is still writing. RUN is a name from the\n"
    "list or the path of a journal in the runs folder; any other file is refused\n"
    "untouched.\n"
    "\n"
    "  --folder DIR        the runs folder to use instead of the user's\n"
    "  --json              list as JSON, for scripts\n"
    "  -o, --output FILE   the data file export writes\n"
    "\n"
    "Exit status: 0 done, 1 a problem (no such run, a damaged journal, a file\n"
    "that cannot be written), 2 bad usage.";

// --folder overrides the user's runs folder. RunJournalFolder may give an empty path, which List
// shows as "(no data folder)".
QString FolderOf(const CliArguments &cli)
{
    return cli.IsSet(QStringLiteral("--folder")) ? cli.Value(QStringLiteral("--folder")) : RunJournalFolder();
}

int List(const CliArguments &cli)
{
    const QString folder = FolderOf(cli);
    QList<RunJournalFile> runs = ListRunJournals(folder);
    // ListRunJournals' order is reversed so the listing comes out newest first, as the help
    // states.
    std::reverse(runs.begin(), runs.end());
    const bool json = cli.IsSet(QStringLiteral("--json"));
    QJsonArray items;
    QString text;
    for (const RunJournalFile &run : runs) {
        // Each journal is summarized as it is listed. A damaged one still appears, with its
        // damaged flag and problem text.
        const RunJournalSummary s = SummarizeRunJournal(run.path);
        if (json) {
            items.append(QJsonObject{{"name", run.name},
                                     {"path", run.path},
                                     {"started", s.header.started.toString(Qt::ISODateWithMs)},
                                     {"durationMs", qint64(s.last.elapsedMs)},
                                     {"port", s.header.port},
                                     {"baudRate", s.header.baudRate},
                                     {"power", s.header.powerChoice},
                                     {"version", s.header.version},
                                     {"frames", qint64(s.last.frames)},
                                     {"linkBytes", qint64(s.last.linkBytes)},
                                     {"fileBytes", run.bytes},
                                     {"ended", s.ended},
                                     {"damaged", s.damaged},
                                     {"problem", s.problem}});
        } else {
            // Text lines are built with a trailing newline each, and the last one is chopped
            // before printing.
            text += QStringLiteral("%1  %2\n").arg(PrintableText(run.name), RunSummaryLine(s));
        }
    }
    // JSON is printed even with no runs, as an empty "runs" array beside the folder. Only the text
    // form prints "no runs".
    if (json)
        PrintOut(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"folder", folder}, {"runs", items}}).toJson(QJsonDocument::Indented)));
    else if (runs.isEmpty())
        PrintOut(QStringLiteral("no runs in %1").arg(folder.isEmpty() ? QStringLiteral("(no data folder)") : PrintableText(folder)));
    else
        PrintOut(text.chopped(1));
    return CliOk;
}

int Export(const CliArguments &cli)
{
    // Positional 0 is the action, so a size of 2 means exactly one RUN.
    if (cli.Positional().size() != 2)
        return cli.UsageError(QStringLiteral("export takes one RUN"));
    if (!cli.IsSet(QStringLiteral("--output")))
        return cli.UsageError(QStringLiteral("-o FILE.csv is required"));
    const QString run = cli.Positional().at(1);
    QString reason;
    // FindRunJournal accepts a listed name or a path inside the folder. For anything else it
    // returns an empty path and fills reason, and nothing is opened.
    const QString path = FindRunJournal(FolderOf(cli), run, &reason);
    if (path.isEmpty()) {
        ReportProblem(run, 0, reason);
        return CliProblems;
    }
    RunJournalReader reader;
    if (!reader.Open(path, &reason)) {
        ReportProblem(path, 0, reason);
        return CliProblems;
    }
    DecodedDataFile out(cli.Value(QStringLiteral("--output")));
    if (!out.Open())
        return CliProblems;
    const JournalReplayResult result = ReplayJournal(reader, out.Parser());
    // The order matters. A write failure wins first. An empty journal is an error only when it is
    // not damaged. A damaged journal with 0 frames commits nothing and falls through to the damage
    // report with exit 1.
    if (out.Sink().WriteFailed()) {
        ReportProblem(out.Path(), 0, QStringLiteral("cannot be written: %1").arg(out.File().Device().errorString()));
        return CliProblems;
    }
    if (out.Sink().Frames() == 0 && !result.damaged) {
        ReportProblem(path, 0, QStringLiteral("holds no frame with a good checksum"));
        return CliProblems;
    }
    // Commit happens only with frames, so a journal without a good frame leaves any earlier output
    // file as it was.
    if (out.Sink().Frames() > 0 && !out.File().Commit())
        return CliProblems;
    if (out.Sink().Frames() > 0)
        PrintOut(QStringLiteral("%1: %2 frames of %3 channel(s) from %4 link bytes")
                     .arg(out.Path(), QString::number(out.Sink().Frames()), QString::number(out.Set().channelCount),
                          QString::number(result.linkBytes)));
    // Damage is reported after the frames before it were committed. The file keeps them, but the
    // exit status is still CliProblems.
    if (result.damaged) {
        ReportProblem(path, 0, QStringLiteral("%1 at byte %2 of %3; read up to there")
                                   .arg(result.damage, QString::number(result.stoppedAt),
                                        QString::number(result.fileBytes)));
        return CliProblems;
    }
    return CliOk;
}

int Delete(const CliArguments &cli)
{
    if (cli.Positional().size() != 2)
        return cli.UsageError(QStringLiteral("delete takes one RUN"));
    const QString run = cli.Positional().at(1);
    const QString folder = FolderOf(cli);
    QString reason;
    const QString path = FindRunJournal(folder, run, &reason);
    if (path.isEmpty()) {
        ReportProblem(run, 0, reason);
        return CliProblems;
    }
    // Checked again as it goes: a journal, in the folder, and no live run's
    // lock on it (the run holds it while its port is gone too).
    if (!DeleteRunJournal(folder, path, &reason)) {
        // The lock refusal is printed as it is, so it matches LockedFileRefusal's wording. Other
        // reasons get the "cannot be deleted" prefix.
        ReportProblem(path, 0, reason == LockedFileRefusal() ? reason : QStringLiteral("cannot be deleted: %1").arg(reason));
        return CliProblems;
    }
    PrintOut(QStringLiteral("%1: deleted").arg(path));
    return CliOk;
}

} // namespace

int RunRunsCommand(const QStringList &args)
{
    CliArguments cli(QStringLiteral("runs"), QString::fromUtf8(kHelp));
    cli.Flag(QStringLiteral("--json"))
        .Option(QStringLiteral("--output"), QStringLiteral("-o"))
        .Option(QStringLiteral("--folder"))
        .Positionals(1, 2);
    if (const auto result = cli.Parse(args); result != CliArguments::Parsed)
        return CliArguments::ExitFor(result);
    const QString action = cli.Positional().first();
    if (action == u"list") {
        // list refuses a RUN itself, since Positionals allows a second positional for every
        // action.
        if (cli.Positional().size() != 1)
            return cli.UsageError(QStringLiteral("list takes no RUN"));
        return List(cli);
    }
    if (action == u"export")
        return Export(cli);
    if (action == u"delete")
        return Delete(cli);
    return cli.UsageError(QStringLiteral("unknown action %1: list, export or delete").arg(action));
}
