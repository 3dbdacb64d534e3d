// kelvra-cli record --port PATH --baud RATE [--power 3.3|5.0|ext]
//                   [--seconds S | --frames N] -o FILE.csv

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "acquisition/DataFileSink.h"
#include "acquisition/FrameParser.h"
#include "acquisition/LinkStatusText.h"
#include "device/LiveRun.h"
#include "acquisition/ProgramAdapterPower.h"
#include "acquisition/NetworkAddress.h"
#include "device/RunStarter.h"
#include "chipconfig/LoadChipDefinitions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <memory>

namespace {

const char kHelp[] =
    "usage: kelvra-cli record --port PATH --baud RATE [--power 3.3|5.0|ext]\n"
    "                         [--seconds S | --frames N] -o FILE.csv\n"
    "\n"
    "A live run without the window: powers the target through the debug adapter\n"
    "when asked, probes the port for the frame length (up to 10 attempts), then\n"
    "reads and decodes frames as the debugging page does and records them into a\n"
    "data file, one write per sample set, so the file holds everything received at\n"
    "any moment. Once a second the link's health goes to stderr (frames/s, bytes/s,\n"
    "frames recorded, bad checksums, bytes skipped looking for a frame). Ctrl+C ends the\n"
    "run cleanly.\n"
    "\n"
    "  --port PATH      the serial port (/dev/ttyUSB0, COM3, a pseudo-terminal), or\n"
    "                   tcp://HOST:PORT for a serial device server in raw mode\n"
    "  --baud RATE      baud rate\n"
    "  --power CHOICE   3.3 or 5.0: program the adapter's supply; ext (default): leave it\n"
    "  --seconds S      stop after S seconds\n"
    "  --frames N       stop after N frames (the file holds exactly N)\n"
    "  -o, --output FILE  the data file (replaced)\n"
    "\n"
    "Exit status: 0 recorded, 1 the port failed or the file could not be written,\n"
    "2 bad usage.";

// Set by the signal handler and read by the starter wait and the poll timer; a lock-free atomic
// store is one of the few things a signal handler may do.
std::atomic<bool> g_interrupted{false};

extern "C" void OnInterrupt(int)
{
    // The handler only records the request. The poll timer turns it into RequestStop on the run,
    // so no Qt or file call ever runs inside the handler.
    g_interrupted.store(true);
}

// Positive number or nothing.
bool PositiveNumber(const QString &text, double *value)
{
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && *value > 0 && *value < 1e12;
}

} // namespace

int RunRecordCommand(const QStringList &args)
{
    CliArguments cli(QStringLiteral("record"), QString::fromUtf8(kHelp));
    cli.Option(QStringLiteral("--port"))
        .Option(QStringLiteral("--baud"))
        .Option(QStringLiteral("--power"))
        .Option(QStringLiteral("--seconds"))
        .Option(QStringLiteral("--frames"))
        .Option(QStringLiteral("--output"), QStringLiteral("-o"));
    if (const auto result = cli.Parse(args); result != CliArguments::Parsed)
        return CliArguments::ExitFor(result);
    // The options are checked in this order, so only the first missing one is named.
    for (const char *required : {"--port", "--baud", "--output"}) {
        if (!cli.IsSet(QString::fromLatin1(required)))
            return cli.UsageError(QStringLiteral("%1 is required").arg(QString::fromLatin1(required)));
    }
    bool ok = false;
    const int baud = cli.Value(QStringLiteral("--baud")).toInt(&ok);
    if (!ok || baud <= 0)
        return cli.UsageError(QStringLiteral("--baud wants a positive whole number"));
    // --power defaults to "ext". "5" is taken as 5.0; any other text, including "3", is a usage
    // error.
    const QString power = cli.Value(QStringLiteral("--power"), QStringLiteral("ext"));
    int powerChoice = PowerExternal;
    if (power == u"3.3")
        powerChoice = Power3V3;
    else if (power == u"5.0" || power == u"5")
        powerChoice = Power5V0;
    else if (power != u"ext")
        return cli.UsageError(QStringLiteral("--power wants 3.3, 5.0 or ext"));
    // The two limits exclude each other. With neither given, both stay 0: the timer then applies
    // no time limit and the sink gets 0 as its frame limit.
    if (cli.IsSet(QStringLiteral("--seconds")) && cli.IsSet(QStringLiteral("--frames")))
        return cli.UsageError(QStringLiteral("--seconds and --frames exclude each other"));
    double seconds = 0, frames = 0;
    if (cli.IsSet(QStringLiteral("--seconds")) && !PositiveNumber(cli.Value(QStringLiteral("--seconds")), &seconds))
        return cli.UsageError(QStringLiteral("--seconds wants a positive number"));
    // Fractions are refused because the value must equal its qint64 cast. "2.5" compares against 2
    // and fails; "100" passes.
    if (cli.IsSet(QStringLiteral("--frames"))
        && (!PositiveNumber(cli.Value(QStringLiteral("--frames")), &frames) || frames != qint64(frames)))
        return cli.UsageError(QStringLiteral("--frames wants a positive whole number"));

    const QString port = cli.Value(QStringLiteral("--port"));
    // A network address is checked before any connection is tried, and the supply options are
    // refused for it before the adapter is touched.
    if (IsNetworkLinkText(port)) {
        if (!ParseNetworkAddress(port))
            return cli.UsageError(QStringLiteral("--port %1: %2").arg(port, NetworkFailureTextForCli(NetworkFailure::BadAddress)));
        // No USB adapter is in reach of a link over the network.
        if (powerChoice == Power3V3 || powerChoice == Power5V0)
            return cli.UsageError(QStringLiteral("--power 3.3 and 5.0 need the USB debug adapter: not with a network link"));
    }
    // Only a path starting with '/' is checked for existence here. COM names and network links go
    // straight to the starter, which reports their failure after its attempts.
    if (port.startsWith(u'/') && !QFileInfo::exists(port)) {
        ReportProblem(port, 0, QStringLiteral("no such port"));
        return CliProblems;
    }

    // Ctrl+C from here on ends the command cleanly: before the run starts
    // with nothing written, during the run with everything received kept.
    g_interrupted.store(false);
    // The handlers are installed before the probe, so Ctrl+C while probing also ends the run. They
    // are put back to SIG_DFL once the run loop returns.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    // Adapter and probe exactly as the page starts a run.
    RunStarter starter;
    int frameLength = 0;
    {
        // This nested loop blocks until the starter emits done. The lambda writes frameLength by
        // reference, and a failed start leaves it at 0.
        QEventLoop wait;
        QObject::connect(&starter, &RunStarter::done, &wait, [&](bool started, int length) {
            frameLength = started ? length : 0;
            wait.quit();
        });
        starter.Start(port, baud, powerChoice);
        wait.exec();
    }
    // The interruption is checked before frameLength. A probe that succeeded but was interrupted
    // is still reported as interrupted, and the output file has not been opened yet.
    if (g_interrupted.load()) {
        PrintError(QStringLiteral("record: interrupted before the run started; nothing recorded"));
        return CliProblems;
    }
    // A frameLength of 0 covers every failed start. The message names the most specific cause it
    // can: permission first, then a network failure, else the generic one with the attempt count.
    if (frameLength == 0) {
        if (starter.PortDenied())
            ReportProblem(port, 0, QStringLiteral("permission denied: add this user to the group %1 and log in again")
                                       .arg(SerialPortGroup(port)));
        else if (starter.OpenFailure() != NetworkFailure::None)
            ReportProblem(port, 0, QStringLiteral("%1 (%2 attempts)")
                                       .arg(NetworkFailureTextForCli(starter.OpenFailure()))
                                       .arg(RunStarter::kAttempts));
        else
            ReportProblem(port, 0, QStringLiteral("cannot be opened, or sent no frame in %1 attempts")
                                       .arg(RunStarter::kAttempts));
        return CliProblems;
    }

    const QString outPath = cli.Value(QStringLiteral("--output"));
    // Each sample set reaches a scratch file beside the target as it comes;
    // the target is replaced once the run ended and every byte was kept.
    OutputFile out(outPath);
    // The output is opened only after the probe found a frame length, so a port that never
    // delivers touches no output.
    if (!out.Open())
        return CliProblems;

    LoadChipDefinitions(); // names the chips of frame types above 3
    // The parser keeps references to the set, the flags and the sink. They are declared before
    // run, so they are destroyed after it and outlive every frame it delivers.
    auto set = std::make_unique<SampleSet>();
    RunFlags flags;
    // With --frames absent, the limit passed is 0. Otherwise, for example, 500 lets the sink
    // report LimitReached once it holds 500 frames.
    DataFileSink sink(out.Device(), uint64_t(frames));
    FrameParser parser(*set, flags, sink);
    LiveRun run;

    QString failure;
    QEventLoop loop;
    QObject::connect(&run, &LiveRun::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    // "The port went away" is reported only after the port has been seen open once, so a port
    // still opening at the first tick is not taken as lost.
    bool portSeen = false;
    LinkHealth::Snapshot lastHealth;
    qint64 lastReportMs = 0;
    QTimer poll;
    // Runs every 50 ms. It never quits the loop itself: RequestStop leads the run to emit
    // finished, which quits the loop. The IsActive guard skips ticks while the run is not active.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!run.IsActive())
            return;
        portSeen = portSeen || run.IsPortOpen();
        bool stop = g_interrupted.load() || sink.LimitReached()
                    || (seconds > 0 && clock.elapsed() >= qint64(seconds * 1000));
        // failure keeps only the first reason, and the write failure is checked before port loss.
        // If the disk refuses and the port vanishes in the same tick, the write failure is the one
        // reported.
        if (sink.WriteFailed() && failure.isEmpty()) {
            failure = outPath + QStringLiteral(": cannot be written: ") + out.Device().errorString();
            stop = true;
        }
        if (portSeen && !run.IsPortOpen() && failure.isEmpty()) {
            failure = port + QStringLiteral(": the port went away");
            stop = true;
        }
        const qint64 now = clock.elapsed();
        // Reports at most once a second. The rates come from RatesBetween over the previous and
        // current snapshots and the time between them. The first report compares against a default
        // snapshot over the time since start.
        if (now - lastReportMs >= 1000) {
            const LinkHealth::Snapshot health = run.Health().Read();
            const LinkRates rates = RatesBetween(lastHealth, health, now - lastReportMs);
            PrintError(QStringLiteral("record: %1 s, %2 frames/s, %3 bytes/s; %4 frames recorded, "
                                      "%5 bad checksum(s), %6 bytes skipped")
                           .arg(QString::number(now / 1000.0, 'f', 1), QString::number(rates.framesPerSecond, 'f', 1),
                                QString::number(rates.bytesPerSecond, 'f', 0))
                           .arg(QString::number(sink.Frames()), QString::number(health.badChecksumFrames),
                                QString::number(health.skippedBytes)));
            lastHealth = health;
            lastReportMs = now;
        }
        if (stop)
            run.RequestStop();
    });
    // The run starts only after the stop logic and the finished connection are wired, and the poll
    // timer starts right after it.
    run.Start(port, baud, frameLength, parser);
    poll.start(50);
    loop.exec();
    poll.stop();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // This catches a write failure that arose after the last tick, for example while the run was
    // stopping.
    if (sink.WriteFailed() && failure.isEmpty())
        failure = outPath + QStringLiteral(": cannot be written: ") + out.Device().errorString();
    // What was received is kept, also when the port went away; a file the disk
    // refused leaves the earlier file as it was.
    const bool kept = !sink.WriteFailed() && out.Commit();

    // The health is read again after the run finished, so the summary includes the last frames
    // received.
    const LinkHealth::Snapshot health = run.Health().Read();
    PrintError(QStringLiteral("record: %1 frames in %2 s into %3; %4 bad checksum(s), %5 bytes skipped")
                   .arg(QString::number(sink.Frames()), QString::number(clock.elapsed() / 1000.0, 'f', 1), outPath,
                        QString::number(health.badChecksumFrames), QString::number(health.skippedBytes)));
    if (!failure.isEmpty())
        PrintError(failure);
    // Returns 0 only with no failure and a successful commit. A lost port still commits what was
    // received but exits with CliProblems.
    return failure.isEmpty() && kept ? CliOk : CliProblems;
}
