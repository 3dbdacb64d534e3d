// kelvra-cli: the core of Kelvra without a window, for bench rigs, build
// scripts and the upkeep of the chip catalogue.

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Each entry ties a command word to its handler and a one-line summary; main looks the first
// argument up by name, and Overview prints the summaries.
struct Command
{
    const char *name;
    // The handler gets the arguments that follow the command word, and its return value becomes
    // the process exit status.
    int (*run)(const QStringList &);
    const char *summary;
};

// The table's order is both the order of the help listing and the order of lookup, so a name
// listed twice would only ever reach its first entry.
const Command kCommands[] = {
    {"chips", RunChipsCommand, "the chip catalogue: chips, packages, channels, options"},
    {"lint", RunLintCommand, "check a Data folder (chip definitions and header templates)"},
    {"export", RunExportCommand, "write a chip's config header with channels, thresholds and options"},
    {"record", RunRecordCommand, "record a live run from a serial port into a data file"},
    {"decode", RunDecodeCommand, "decode a raw capture of the serial stream into a data file"},
    {"stats", RunStatsCommand, "per-channel figures and noise of a data file"},
    {"convert", RunConvertCommand, "a data file as UTF-8 CSV with readable column names"},
    {"keytest", RunKeyTestCommand, "the key test on a data file: suggestions, margins, cross-talk, a report"},
    {"runs", RunRunsCommand, "the journals of recent live runs: list, export to a data file, delete"},
    {"spectrum", RunSpectrumCommand, "the noise spectrum of each key of a data file: floor and strongest tones"},
};

QString Overview()
{
    QString text = QStringLiteral("usage: kelvra-cli COMMAND [options]\n\ncommands:\n");
    for (const Command &c : kCommands)
        text += QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(c.name).leftJustified(8), QString::fromUtf8(c.summary));
    text += QStringLiteral("\n'kelvra-cli COMMAND --help' tells a command's options.\n"
                           "Exit status: 0 done, 1 problems found, 2 bad usage.");
    return text;
}

// Only a report or a picture needs fonts and a painter; everything else runs
// without a display library at all.
bool WritesAReport(int argc, char **argv)
{
    if (argc < 2)
        return false;
    // Only "keytest" with --report and "spectrum" with --png are checked. The match is on the
    // option's length as a prefix, so "--report=out.pdf" also counts.
    const char *option = std::strcmp(argv[1], "keytest") == 0    ? "--report"
                         : std::strcmp(argv[1], "spectrum") == 0 ? "--png"
                                                                 : nullptr;
    if (!option)
        return false;
    // argv is scanned here, before any application object exists, because the choice between
    // QGuiApplication and QCoreApplication has to be made before either is constructed.
    for (int i = 2; i < argc; ++i)
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            return true;
    return false;
}

// The offscreen platform complains of a missing XDG_RUNTIME_DIR, which a
// command-line tool neither needs nor should print.
QtMessageHandler g_standardHandler = nullptr;

void QuietRuntimeDirWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only this one warning is dropped. Every other message goes to the handler that was installed
    // before, or straight to stderr when there was none.
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    if (g_standardHandler)
        g_standardHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    IgnoreFileSizeLimitSignal();
    std::unique_ptr<QCoreApplication> app;
    if (WritesAReport(argc, argv)) {
        // The platform plugin is chosen when QGuiApplication is constructed, so the variable must
        // be set first; offscreen gives fonts and painting without any display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Installed before the application is built, so warnings raised during its start-up are
        // already filtered; the earlier handler is kept for forwarding.
        g_standardHandler = qInstallMessageHandler(QuietRuntimeDirWarning);
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // mid(1) drops the program name, so args[0] is the command word.
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        // Calling with no command sends the overview to stderr with the usage status, while an
        // explicit help request sends it to stdout with success.
        PrintError(Overview());
        return CliUsage;
    }
    const QString name = args.takeFirst();
    if (name == u"--help" || name == u"-h" || name == u"help") {
        PrintOut(Overview());
        return CliOk;
    }
    for (const Command &c : kCommands) {
        // The comparison is exact and case-sensitive, and the remaining arguments, without the
        // command word, go to the handler.
        if (name == QLatin1String(c.name))
            return c.run(args);
    }
    PrintError(QStringLiteral("kelvra-cli: unknown command %1\n(see kelvra-cli --help)").arg(name));
    return CliUsage;
}
