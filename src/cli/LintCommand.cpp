// kelvra-cli lint [--data DIR]

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "chipconfig/LintDataFolder.h"

#include <QFileInfo>

namespace {

// The help text CliArguments is given for this command; the option and the exit statuses it
// describes are the ones RunLintCommand handles below.
const char kHelp[] =
    "usage: kelvra-cli lint [--data DIR]\n"
    "\n"
    "Checks a Data folder before it ships: every chip definition readable, the keys\n"
    "the program reads present (or which default they take), values in range,\n"
    "repeated sections and keys (and which one wins), package pin counts against\n"
    "their labels, pin labels naming channels no template defines, and every header\n"
    "template the chips' languages and variants call for: present, readable, each\n"
    "option's SaveCfg a valid pattern matching exactly one define, each EnTk define\n"
    "with its threshold define.\n"
    "\n"
    "Problems go to stderr as 'file:line: what is wrong'.\n"
    "\n"
    "  --data DIR   the Data folder (default: the one beside kelvra-cli)\n"
    "\n"
    "Exit status: 0 clean, 1 problems found, 2 bad usage.";

} // namespace

int RunLintCommand(const QStringList &args)
{
    CliArguments cli(QStringLiteral("lint"), QString::fromUtf8(kHelp));
    cli.Option(QStringLiteral("--data"));
    // Any result other than Parsed (help asked for, or bad usage) ends the command here through
    // ExitFor, before any folder is looked at.
    if (const auto result = cli.Parse(args); result != CliArguments::Parsed)
        return CliArguments::ExitFor(result);

    // The --data value goes through DataFolderArgument, which decides which folder is checked when
    // the option is not given.
    const QString folder = DataFolderArgument(cli.Value(QStringLiteral("--data")));
    if (!QFileInfo(folder).isDir()) {
        ReportProblem(folder, 0, QStringLiteral("no such folder"));
        return CliProblems;
    }
    const QVector<LintFinding> findings = LintDataFolder(folder);
    // Every finding is printed before the count, in LintDataFolder's order, so the summary line on
    // stderr follows the lines it counts.
    for (const LintFinding &f : findings)
        ReportProblem(f.file, f.line, f.message);
    if (!findings.isEmpty()) {
        PrintError(QStringLiteral("%1 problem(s) found").arg(findings.size()));
        return CliProblems;
    }
    // Only a result with no findings is printed through PrintOut.
    PrintOut(QStringLiteral("%1: clean").arg(folder));
    return CliOk;
}
