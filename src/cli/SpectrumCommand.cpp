// kelvra-cli spectrum FILE.csv [--keys LIST] [--points N] [--from SAMPLE]
//     [--to SAMPLE] [--rate HZ] [--json] [--png FILE]

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "report/SpectrumChart.h"
#include "spectrum/DataFileSpectrum.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

const char kHelp[] =
    "usage: kelvra-cli spectrum FILE.csv [--keys CH,CH,...] [--points 1024|4096|16384]\n"
    "                           [--from SAMPLE] [--to SAMPLE] [--rate HZ] [--json] [--png FILE]\n"
    "\n"
    "The noise spectrum of each key's difference values over the last POINTS frames\n"
    "of the range, as the debugging page's \"噪声频谱\" computes it: Hann-windowed\n"
    "segments of POINTS/4 frames overlapping by half, averaged (Welch), in counts RMS\n"
    "per bin. Segments that hold a touch (a difference at or above 30, the offline\n"
    "key test's compare value) are left out. For each key: the floor (the median of\n"
    "its bins) and its three strongest tones, largest first, each as the RMS of its\n"
    "bin and the two beside it.\n"
    "\n"
    "  --keys CH,...     the keys' channels (3 or TK3); default: every channel\n"
    "  --points N        1024, 4096 (default) or 16384 frames\n"
    "  --from SAMPLE     the range's first sample number (default: the file's first)\n"
    "  --to SAMPLE       the range's last sample number (default: the file's last)\n"
    "  --rate HZ         frames per second of the recording; without it frequencies\n"
    "                    are in cycles per frame (a data file holds no clock)\n"
    "  --json            one JSON document instead of a table\n"
    "  --png FILE        also draw the spectra into a PNG picture\n"
    "\n"
    "Exit status: 0 done, 1 the file cannot be read or a key is not in it, 2 bad usage.";

bool ParseSample(const QString &text, int64_t *sample)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    // Trimmed text must be a whole number from 0 to 4294967295, the largest 32-bit unsigned value.
    // A leading '+' is refused because toLongLong would accept it. " 42 " gives 42; "+5" and "-1"
    // are refused.
    if (!ok || v < 0 || v > 4294967295LL || text.trimmed().startsWith(u'+'))
        return false;
    *sample = v;
    return true;
}

QString Amount(double v)
{
    // Two decimals below 10, one from 10 up: 3.456 gives "3.46" and 12.34 gives "12.3".
    return QString::number(v, 'f', v < 10 ? 2 : 1);
}

QString Frequency(double f, bool hertz)
{
    // With a rate, hertz use the same precision rule as Amount. Without one, cycles per frame get
    // four decimals: 0.0625 gives "0.0625".
    return hertz ? QStringLiteral("%1 Hz").arg(QString::number(f, 'f', f < 10 ? 2 : 1))
                 : QString::number(f, 'f', 4);
}

} // namespace

int RunSpectrumCommand(const QStringList &args)
{
    CliArguments cli(QStringLiteral("spectrum"), QString::fromUtf8(kHelp));
    cli.Option(QStringLiteral("--keys"))
        .Option(QStringLiteral("--points"))
        .Option(QStringLiteral("--from"))
        .Option(QStringLiteral("--to"))
        .Option(QStringLiteral("--rate"))
        .Option(QStringLiteral("--png"))
        .Flag(QStringLiteral("--json"))
        .Positionals(1, 1);
    if (const auto result = cli.Parse(args); result != CliArguments::Parsed)
        return CliArguments::ExitFor(result);

    DataFileSpectrumOptions options;
    // Without --keys, options.keys stays at its default and the help's "every channel" applies.
    if (cli.IsSet(QStringLiteral("--keys")) && !ParseChannelList(cli.Value(QStringLiteral("--keys")), &options.keys))
        return cli.UsageError(QStringLiteral("--keys takes channel numbers 0 to 31, such as 3,8,TK12"));
    if (cli.IsSet(QStringLiteral("--points"))) {
        bool ok = false;
        options.points = cli.Value(QStringLiteral("--points")).trimmed().toInt(&ok);
        // IsSpectrumPoints limits the value to the sizes the help lists. A failed toInt refuses
        // "4k" or an empty value.
        if (!ok || !IsSpectrumPoints(options.points))
            return cli.UsageError(QStringLiteral("--points takes 1024, 4096 or 16384"));
    }
    if (cli.IsSet(QStringLiteral("--from")) && !ParseSample(cli.Value(QStringLiteral("--from")), &options.from))
        return cli.UsageError(QStringLiteral("--from takes a sample number from 0 to 4294967295"));
    if (cli.IsSet(QStringLiteral("--to")) && !ParseSample(cli.Value(QStringLiteral("--to")), &options.to))
        return cli.UsageError(QStringLiteral("--to takes a sample number from 0 to 4294967295"));
    // The order is checked only when both bounds were set; a negative value counts as unset here.
    if (options.from >= 0 && options.to >= 0 && options.to < options.from)
        return cli.UsageError(QStringLiteral("--to is before --from"));
    if (cli.IsSet(QStringLiteral("--rate"))) {
        bool ok = false;
        options.rate = cli.Value(QStringLiteral("--rate")).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(options.rate) || options.rate <= 0 || options.rate > 1e6)
            return cli.UsageError(QStringLiteral("--rate takes frames per second, more than 0 and at most 1000000"));
    }

    const QString path = cli.Positional().first();
    DataFileSpectrumResult result;
    QString error;
    if (!ComputeDataFileSpectrum(path, options, &result, &error)) {
        ReportProblem(path, 0, error);
        return CliProblems;
    }

    if (cli.IsSet(QStringLiteral("--png"))) {
        // The axis unit is chosen by inHertz: "Hz" with a rate, the cycles-per-frame label without
        // one.
        const QImage picture =
            DrawSpectrumChart(result.keys, result.inHertz ? QStringLiteral("Hz") : QStringLiteral("周期/帧"));
        QByteArray png;
        // The picture is encoded into memory first, so a failed encode returns before
        // WriteOutputFile creates anything. The PNG is written before the table or JSON is
        // printed, so a failure there prints no results.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG")) {
            ReportProblem(cli.Value(QStringLiteral("--png")), 0, QStringLiteral("the picture could not be drawn"));
            return CliProblems;
        }
        if (!WriteOutputFile(cli.Value(QStringLiteral("--png")), png))
            return CliProblems;
    }

    // The JSON name of the frequency field depends on inHertz, so scripts must read "hz" or
    // "cycles_per_frame" according to whether rate_hz is null.
    const QString frequencyKey = result.inHertz ? QStringLiteral("hz") : QStringLiteral("cycles_per_frame");
    if (cli.IsSet(QStringLiteral("--json"))) {
        QJsonArray keys;
        for (const KeySpectrum &k : result.keys) {
            QJsonArray peaks;
            for (const SpectrumPeak &p : k.peaks)
                peaks.append(QJsonObject{{frequencyKey, p.frequency}, {"amplitude", p.amplitude}});
            keys.append(QJsonObject{{"channel", k.channel},
                                    {"floor", k.floor},
                                    {"segments", k.segments},
                                    {"peaks", peaks}});
        }
        PrintOut(QString::fromUtf8(QJsonDocument(QJsonObject{{"file", path},
                                                             {"rate_hz", result.inHertz ? QJsonValue(result.rate)
                                                                                        : QJsonValue()},
                                                             {"points", options.points},
                                                             {"frames", qint64(result.framesUsed)},
                                                             {"keys", keys}})
                                       .toJson(QJsonDocument::Indented)));
        return CliOk;
    }

    // framesUsed can be fewer than frames, since only the last POINTS frames of the range are
    // analysed.
    QString text = QStringLiteral("%1: the last %2 of %3 frames, %4 points, %5\n")
                       .arg(path, QString::number(result.framesUsed), QString::number(result.frames),
                            QString::number(options.points),
                            result.inHertz ? QStringLiteral("%1 frames per second").arg(result.rate)
                                           : QStringLiteral("frequencies in cycles per frame (no --rate given)"));
    text += QStringLiteral("channel   floor | strongest tones (frequency, counts RMS)\n");
    for (const KeySpectrum &k : result.keys) {
        // The channel is zero-padded to two digits and the label padded to 7 columns: 3 gives
        // "TK03   ".
        text += QStringLiteral("TK%1").arg(k.channel, 2, 10, QChar(u'0')).leftJustified(7);
        // Zero segments means no segment of the key was free of a touch. A dash stands in for the
        // floor, so the column alignment holds.
        if (k.segments == 0) {
            text += QStringLiteral("      - | too few frames without a touch\n");
            continue;
        }
        // The floor is right-aligned in 8 columns. The peaks follow in the order the result holds
        // them.
        text += Amount(k.floor).rightJustified(8) + QStringLiteral(" |");
        for (const SpectrumPeak &p : k.peaks)
            text += QStringLiteral("  %1: %2").arg(Frequency(p.frequency, result.inHertz), Amount(p.amplitude));
        text += u'\n';
    }
    PrintOut(text);
    return CliOk;
}
