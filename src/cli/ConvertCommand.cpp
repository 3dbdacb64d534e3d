// kelvra-cli convert FILE.csv --utf8 -o OUT.csv

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "acquisition/DataFileReader.h"
#include "acquisition/ReadableCsv.h"
#include "model/SampleSet.h"
#include "platform/UserFile.h"

#include <memory>

namespace {

const char kHelp[] =
    "usage: kelvra-cli convert FILE.csv [--utf8] -o OUT.csv\n"
    "\n"
    "Writes a data file (UTF-16, as Kelvra records it) as UTF-8 CSV with readable\n"
    "column names, for spreadsheets and scripts:\n"
    "  sample,TK03_base,TK03_current,TK03_diff,...\n"
    "one line per frame. The output is written whole or not at all.\n"
    "\n"
    "  --utf8              UTF-8 with readable names (the only form so far)\n"
    "  -o, --output FILE   the file to write\n"
    "\n"
    "Exit status: 0 converted, 1 a file problem, 2 bad usage.";

} // namespace

// Parses arguments, opens the data file, then streams it block by block through one SampleSet into
// the writer. It returns the process exit status: the usage status from CliArguments, CliProblems
// or CliOk.
int RunConvertCommand(const QStringList &args)
{
    CliArguments cli(QStringLiteral("convert"), QString::fromUtf8(kHelp));
    cli.Flag(QStringLiteral("--utf8")).Option(QStringLiteral("--output"), QStringLiteral("-o")).Positionals(1, 1);
    // Any result other than Parsed, such as help shown or a usage error, ends the command with the
    // status ExitFor maps it to.
    if (const auto result = cli.Parse(args); result != CliArguments::Parsed)
        return CliArguments::ExitFor(result);
    // --output is parsed as an option rather than a positional, so its presence is checked here.
    if (!cli.IsSet(QStringLiteral("--output")))
        return cli.UsageError(QStringLiteral("-o OUT.csv is required"));

    const QString inPath = cli.Positional().first();
    const QString outPath = cli.Value(QStringLiteral("--output"));
    DataFileReader reader;
    // Every outcome other than Opened and NoTimeColumn takes the default branch, which uses
    // UserFileRefusal's text and falls back to a generic one when that is empty.
    switch (reader.Open(inPath)) {
    case DataFileReader::OpenResult::Opened:
        break;
    case DataFileReader::OpenResult::NoTimeColumn:
        ReportProblem(inPath, 1, QStringLiteral("not a data file: the first line has no TIME column"));
        return CliProblems;
    default: {
        const QString refusal = UserFileRefusal(inPath);
        ReportProblem(inPath, 0, QStringLiteral("cannot be read: %1")
                                     .arg(refusal.isEmpty() ? QStringLiteral("cannot be opened") : refusal));
        return CliProblems;
    }
    }

    UserFileWriter out(outPath);
    auto set = std::make_unique<SampleSet>();
    // The channel list must be in the set before the header is built, since the header is made
    // from channelNumbers and channelCount.
    reader.ApplyChannelList(*set);
    // ok keeps the first failure: a failed Open or header write skips the loop and goes straight
    // to the report below.
    bool ok = out.Open() && out.Write(ReadableCsvHeader(set->channelNumbers, set->channelCount));
    QByteArray rows;
    while (ok && !reader.AtEnd()) {
        reader.ReadBlock(*set);
        // The buffer is reused across blocks and cleared each time, so each Write gets only the
        // current block's lines.
        rows.clear();
        AppendReadableCsvRows(*set, rows);
        ok = out.Write(rows);
    }
    // || short-circuits, so Commit runs only when every write succeeded; the writer's Reason is
    // reported for whichever step failed.
    if (!ok || !out.Commit()) {
        ReportProblem(outPath, 0, QStringLiteral("cannot be written: %1").arg(out.Reason()));
        return CliProblems;
    }
    PrintOut(QStringLiteral("%1: %2 frames, %3 channel(s) written as UTF-8")
                 .arg(outPath, QString::number(reader.FramesRead()), QString::number(set->channelCount)));
    return CliOk;
}
