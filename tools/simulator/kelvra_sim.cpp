// kelvra-sim: plays a touch-key target on a pseudo-terminal, so the debugging
// page can be tried without hardware. Prints the port's path, then streams
// until interrupted (Ctrl+C), the frame limit, the duration or a scripted close.

#include "DeviceSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Written only by the signal handler and polled by main's wait loops; volatile sig_atomic_t is the
// type a handler may safely set.
volatile std::sig_atomic_t interrupted = 0;

void OnSignal(int)
{
    interrupted = 1;
}

// Splits on commas, skipping empty parts; base 0 also accepts 0x and octal forms. Any part that is
// not a number or exceeds maximum fails the whole list. The list is cleared first, so an option
// replaces its default.
template<typename T>
bool ParseList(const QString &text, std::vector<T> &out, int maximum)
{
    out.clear();
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint value = part.trimmed().toUInt(&ok, 0);
        if (!ok || value > uint(maximum))
            return false;
        out.push_back(T(value));
    }
    return true;
}

// Needs exactly four colon-separated fields; the values are not range-checked here.
bool ParsePress(const QString &text, KeyPress &press)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 4)
        return false;
    bool ok[4] = {};
    press.slot = parts[0].toInt(&ok[0]);
    press.atSeconds = parts[1].toDouble(&ok[1]);
    press.durationSeconds = parts[2].toDouble(&ok[2]);
    press.delta = parts[3].toInt(&ok[3]);
    return ok[0] && ok[1] && ok[2] && ok[3];
}

bool ParseTone(const QString &text, Tone &tone)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return false;
    bool ok[3] = {};
    tone.slot = parts[0].toInt(&ok[0]);
    tone.hz = parts[1].toDouble(&ok[1]);
    tone.amplitude = parts[2].toDouble(&ok[2]);
    // The amplitude bound keeps the rounded sine within int range when added to a current value.
    return ok[0] && ok[1] && ok[2] && tone.slot >= 0 && tone.slot < 32 && std::isfinite(tone.hz) && tone.hz >= 0 &&
           std::isfinite(tone.amplitude) && std::abs(tone.amplitude) <= 65535;
}

int Fail(const QString &message)
{
    std::fprintf(stderr, "kelvra-sim: %s\n", qPrintable(message));
    // Exit code 2 marks a usage or setup error.
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(
        "Plays a touch-key target on a pseudo-terminal and prints the port's path.\n"
        "Example: kelvra-sim --channels 3,8,12 --type 2 --noise 4 --press 0:2:2:120");
    cli.addHelpOption();
    const QList<QCommandLineOption> options{
        {"channels", "Channel numbers, all active (default 3,8,12).", "list"},
        {"slots", "Slot table: channel number per slot (use with --mask).", "list"},
        {"mask", "Slot mask, e.g. 0x25 (default: every slot active).", "bits"},
        {"type", "Frame type 0-255 (default 2); above 3 needs --chip-id.", "n"},
        {"chip-id", "Chip identifier for frame types above 3, e.g. 0x1234.", "id"},
        {"base", "Base values per channel; the last repeats (default 1000).", "list"},
        {"thresholds", "Device thresholds per channel (types 2 and up; default 50).", "list"},
        {"noise", "Noise on current values, +-n (default 0).", "n"},
        {"seed", "Noise seed (default 1).", "n"},
        {"press", "Key press slot:at:duration:delta in seconds, e.g. 0:2:0.5:-120 (repeatable).",
         "spec"},
        {"tone", "A sine on a slot's current value, slot:hz:amplitude, e.g. 2:7.5:20 (repeatable).", "spec"},
        {"rate", "Frames per second (default 100).", "fps"},
        {"baud", "Pace the bytes as 8N1 at this baud rate instead of --rate.", "rate"},
        {"bad-checksum-every", "Every n-th frame with a wrong checksum.", "n"},
        {"garbage-every", "Garbage bytes after every n-th frame.", "n"},
        {"garbage-bytes", "How many garbage bytes (default 7).", "n"},
        {"cut-every", "Every n-th frame stops halfway.", "n"},
        {"pause-at", "Stop sending at this second ...", "s"},
        {"pause-for", "... for this many seconds.", "s"},
        {"close-at", "Close the port at this second (the device goes away).", "s"},
        {"frames", "Stop after this many frames.", "n"},
        {"duration", "Stop after this many seconds.", "s"},
        {"raw", "Also write the raw stream to this file.", "file"},
        {"tcp", "Serve the stream over TCP on 127.0.0.1 at this port (0: a free one) instead of a pseudo-terminal.",
         "port"},
    };
    cli.addOptions(options);
    // Handles --help and rejects unknown options itself.
    cli.process(app);

    SimulatorConfig config;
    QString badOption;
    // A value outside [minimum, maximum] (NaN included) names the option in the
    // error; the ranges keep every conversion below defined.
    auto number = [&](const char *name, double fallback, double minimum, double maximum) {
        if (!cli.isSet(name))
            return fallback;
        bool ok = false;
        const double value = cli.value(name).toDouble(&ok);
        if (!ok || !(value >= minimum && value <= maximum)) {
            if (badOption.isEmpty())
                badOption = QStringLiteral("--%1 wants a number from %2 to %3")
                                .arg(QString::fromLatin1(name), QString::number(minimum, 'g', 12),
                                     QString::number(maximum, 'g', 12));
            return fallback;
        }
        return value;
    };
    // Bounds every "any" option so the later int conversions stay defined.
    constexpr double kAny = 1e9;
    if (cli.isSet("channels") && !ParseList(cli.value("channels"), config.slotTable, 255))
        return Fail("--channels wants numbers 0-255");
    // Both options write the slot table, so --slots wins when both are given.
    if (cli.isSet("slots") && !ParseList(cli.value("slots"), config.slotTable, 255))
        return Fail("--slots wants numbers 0-255");
    if (cli.isSet("mask")) {
        bool ok = false;
        // Base 0 accepts 0x25 as well as 37; 0 keeps the "every slot active" default.
        config.slotMask = cli.value("mask").toUInt(&ok, 0);
        if (!ok)
            return Fail("--mask wants a number");
    }
    config.frameType = int(number("type", 2, 0, 255));
    if (cli.isSet("chip-id")) {
        bool ok = false;
        const uint id = cli.value("chip-id").toUInt(&ok, 0);
        if (!ok || id > 0xFFFF)
            return Fail("--chip-id wants a 16-bit number");
        config.chipId = uint16_t(id);
    }
    if (cli.isSet("base") && !ParseList(cli.value("base"), config.baseValues, 65535))
        return Fail("--base wants numbers 0-65535");
    if (cli.isSet("thresholds") && !ParseList(cli.value("thresholds"), config.thresholds, 65535))
        return Fail("--thresholds wants numbers 0-65535");
    config.noise = int(number("noise", 0, 0, 65535));
    config.seed = uint32_t(number("seed", 1, 0, 4294967295.0));
    for (const QString &spec : cli.values("press")) {
        KeyPress press;
        if (!ParsePress(spec, press))
            return Fail("--press wants slot:at:duration:delta");
        config.presses.push_back(press);
    }
    // Left at -1 (pty) unless --tcp is given.
    if (cli.isSet("tcp"))
        config.tcpPort = int(number("tcp", 0, 0, 65535));
    for (const QString &spec : cli.values("tone")) {
        Tone tone;
        if (!ParseTone(spec, tone))
            return Fail("--tone wants slot:hz:amplitude (slot 0-31)");
        config.tones.push_back(tone);
    }
    config.framesPerSecond = number("rate", 100, 0.001, 1e6);
    config.baudRate = int(number("baud", 0, 0, 100000000));
    // Zero or negative values turn these faults off, since Run acts only on positive values.
    config.badChecksumEvery = int(number("bad-checksum-every", 0, -kAny, kAny));
    config.garbageEvery = int(number("garbage-every", 0, -kAny, kAny));
    config.garbageBytes = int(number("garbage-bytes", 7, 0, 4096));
    config.cutEvery = int(number("cut-every", 0, -kAny, kAny));
    config.pauseAtSeconds = number("pause-at", -1, -kAny, kAny);
    config.pauseForSeconds = number("pause-for", 0, 0, kAny);
    config.closeAtSeconds = number("close-at", -1, -kAny, kAny);
    config.maxFrames = uint64_t(number("frames", 0, 0, 1e12));
    config.rawOutputPath = cli.value("raw").toStdString();
    // Zero or negative means no time limit.
    const double duration = number("duration", 0, -kAny, kAny);
    if (!badOption.isEmpty())
        return Fail(badOption);
    if (!config.rawOutputPath.empty()) {
        // Found out now, not after a run whose stream was never written.
        QFile raw(QString::fromStdString(config.rawOutputPath));
        if (!raw.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Fail(QStringLiteral("cannot write %1: %2").arg(raw.fileName(), raw.errorString()));
    }

    DeviceSimulator simulator(config);
    // Past 259 bytes, n would exceed 255 and EncodeFrame would return nothing, so the simulator
    // refuses to start instead of streaming empty frames.
    if (simulator.FrameLength() > 259)
        return Fail("too many slots or channels: a frame holds at most 259 bytes");
    if (!simulator.Open())
        return Fail(config.tcpPort >= 0 ? QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                                              .arg(config.tcpPort)
                                              .arg(QString::fromLocal8Bit(std::strerror(errno)))
                                        : QStringLiteral("cannot open a pseudo-terminal"));
    // Flushed right away so a parent reading through a pipe gets the path before any frames are
    // sent.
    std::printf("%s\n", simulator.PortPath().c_str());
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    simulator.Start();
    const auto start = std::chrono::steady_clock::now();
    // Ends on a signal, on the stream's own end (frame limit, scripted close, write failure), or
    // when --duration runs out.
    while (!interrupted && simulator.Streaming()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (duration > 0 && std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(duration))
            break;
    }
    // A finished frame limit leaves the port open until interrupted, so the
    // program under test can read the last frames.
    while (!interrupted && config.maxFrames && duration <= 0 && config.closeAtSeconds < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Stops the thread, closes the port, and then reports the good-frame count on stderr.
    simulator.ClosePort();
    std::fprintf(stderr, "kelvra-sim: %llu good frames sent\n",
                 static_cast<unsigned long long>(simulator.GoodFramesSent()));
    return 0;
}
