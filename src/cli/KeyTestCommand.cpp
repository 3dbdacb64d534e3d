// kelvra-cli keytest FILE.csv [--keys CH,CH,...] [--percent 40|50|60]
//     [--compare N] [--min-threshold N] [--from SAMPLE] [--rate FPS]
//     [--report OUT.pdf [--project T] [--board T] [--customer T] [--operator T]
//      [--firmware T] [--chip T] [--notes T]] [--json]

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "keytest/KeyFigures.h"
#include "keytest/OfflineKeyTestRun.h"
#include "report/TuningReport.h"
#include "report/TuningReportFacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

namespace {

const char kHelp[] =
    "usage: kelvra-cli keytest FILE.csv [--keys CH,CH,...] [--percent 40|50|60]\n"
    "                          [--compare N] [--min-threshold N] [--from SAMPLE]\n"
    "                          [--rate FPS] [--report OUT.pdf [--project TEXT]\n"
    "                          [--board TEXT] [--customer TEXT] [--operator TEXT]\n"
    "                          [--firmware TEXT] [--chip TEXT] [--notes TEXT]] [--json]\n"
    "\n"
    "FILE is a data file, or a live run's journal (kelvra-cli runs list shows their\n"
    "paths), whose frames carry the device's thresholds and whose own rate is used.\n"
    "\n"
    "Runs the key test on a recorded data file as it runs on a live target: 1.28 s\n"
    "of noise, then three presses per key (each held 1.28 s, let go for 1.5 s,\n"
    "waited for at most 25 s), and suggests thresholds. Prints\n"
    "per key the touch change, the suggestion, the noise, the signal-to-noise\n"
    "ratio, the margins (suggestion - noise maximum / weakest press - suggestion)\n"
    "and the worst cross-talk from another tested channel.\n"
    "\n"
    "  --keys CH,...        the keys' channels in test order (3 or TK3);\n"
    "                       default every channel of the file\n"
    "  --percent P          suggestion as 40, 50 or 60 % of the touch change (40)\n"
    "  --compare N          the level a press exceeds (30, as frame type 2)\n"
    "  --min-threshold N    the smallest threshold the chip takes (30, as frame type 2)\n"
    "  --from SAMPLE        start at this sample number, where the live test started\n"
    "                       (its dialog and report state it); default the first frame\n"
    "  --rate FPS           the frames per second the file was recorded at (a data\n"
    "                       file does not carry it); above 100 the limits are\n"
    "                       scaled to the same times, as the live test does;\n"
    "                       default 100: 128, 128, 150 and 2500 frames\n"
    "  --report OUT.pdf     also write the tuning report; its first page states\n"
    "  --project, --board, --customer, --operator, --firmware, --chip, --notes\n"
    "                       (the chip as model and package, such as \"ABC123 SOP16\")\n"
    "  --json               one JSON document instead of a table\n"
    "\n"
    "A data file carries no device thresholds: the preset shows \"-\" and noise is\n"
    "judged by its sum alone.\n"
    "\n"
    "Exit status: 0 every key tested, 1 the file cannot be read, ended before every\n"
    "key was tested, or the report could not be written, 2 bad usage.";

// Accepts a trimmed whole number no smaller than minimum; on failure *value is left as it was. For
// example, --compare -40000 fails the -32768 minimum.
bool ParseNumber(const QString &text, int32_t minimum, int32_t *value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < minimum)
        return false;
    *value = v;
    return true;
}

// Builds one key's JSON object. Fields that need a detected touch are null without one, and pass
// is then false. Shares are null when HasShares is false, so a reader must accept a number or
// null.
QJsonValue KeyJson(const KeyRecord &key, const KeyFigures &f)
{
    QJsonArray attempts;
    // attempts lists each press's mean as an int, in press order.
    for (const KeyPressTrace &p : key.presses)
        attempts.append(int(p.mean));
    // snrTenths counts tenths of the ratio, so 57 is written as 5.7.
    QJsonObject o{{"key", key.key},
                  {"channel", key.channel},
                  {"touchChange", int(key.touchChange)},
                  {"suggested", qint64(f.suggested)},
                  {"noiseMax", int(key.noiseMax)},
                  {"noiseMin", int(key.noiseMin)},
                  {"snr", f.snrTenths / 10.0},
                  {"attempts", attempts}};
    if (f.detected) {
        o.insert("falseDetectionMargin", f.falseDetectionMargin);
        o.insert("falseDetectionShare", f.HasShares() ? QJsonValue(f.falseDetectionShare) : QJsonValue());
        o.insert("detectionMargin", f.detectionMargin);
        o.insert("detectionShare", f.HasShares() ? QJsonValue(f.detectionShare) : QJsonValue());
        o.insert("pass", f.Passes());
    } else {
        // In this branch the two share fields are left out entirely rather than set to null.
        o.insert("falseDetectionMargin", QJsonValue::Null);
        o.insert("detectionMargin", QJsonValue::Null);
        o.insert("pass", false);
    }
    // Cross-talk is given only with a detected touch; a negative worstChannel means no other
    // channel was found.
    if (f.detected && f.worstChannel >= 0)
        o.insert("worstCrossTalk", QJsonObject{{"channel", f.worstChannel}, {"share", f.worstShare}});
    else
        o.insert("worstCrossTalk", QJsonValue::Null);
    return o;
}

// A negative channel means no press was seen in the noise window, written as JSON null.
QJsonValue PressInNoiseJson(const PressInNoiseWindow &press)
{
    if (press.channel < 0)
        return QJsonValue();
    return QJsonObject{{"channel", press.channel}, {"sample", qint64(press.sample)}};
}

QJsonValue PacingJson(const KeyTestPacing &p)
{
    // framesPerSecond is null when the pacing has no rate above 0, which the table describes as
    // counted as at 100 frames/s.
    return QJsonObject{{"framesPerSecond", p.framesPerSecond > 0 ? QJsonValue(p.framesPerSecond) : QJsonValue()},
                       {"noiseFrames", p.noiseFrames},
                       {"pressFrames", p.pressStreak},
                       {"releaseFrames", p.releaseStreak},
                       {"attemptFrames", p.attemptFrames}};
}

// Formats one table row. The widths pad each value to sit under the header printed in
// RunKeyTestCommand. Without a detected touch, the dependent columns show "-" and touch shows
// "none"; a negative preset also shows "-".
QString KeyLine(const KeyRecord &key, const KeyFigures &f)
{
    const QString touch = f.detected ? QString::number(key.touchChange) : QStringLiteral("none");
    const QString suggested = f.detected ? QString::number(f.suggested) : QStringLiteral("-");
    const QString snr = f.detected ? RatioText(f.snrTenths) : QStringLiteral("-");
    const QString margins = f.detected ? MarginsText(f) : QStringLiteral("-");
    const QString crossTalk = f.detected ? CrossTalkText(f) : QStringLiteral("-");
    return QStringLiteral("Key%1 TK%2 %3 %4 %5 %6 %7 %8 %9 %10 %11")
        .arg(QString::number(key.key).leftJustified(2))
        .arg(QString::number(key.channel).leftJustified(2))
        .arg(key.preset < 0 ? QStringLiteral("-") : QString::number(key.preset), 6)
        .arg(touch, 6)
        .arg(suggested, 9)
        .arg(key.noiseMax, 9)
        .arg(key.noiseMin, 9)
        .arg(snr, 6)
        .arg(margins, 10)
        .arg(crossTalk, 11)
        .arg(f.Passes() ? QStringLiteral("pass") : QStringLiteral("FAIL"));
}

} // namespace

// Turns the options into OfflineKeyTestOptions, runs the test over the file and prints JSON or a
// table. It then reports a press in the noise window and any untested keys, and writes the PDF
// report if asked. Results stay printed even when the status ends as CliProblems.
int RunKeyTestCommand(const QStringList &args)
{
    CliArguments cli(QStringLiteral("keytest"), QString::fromUtf8(kHelp));
    cli.Option(QStringLiteral("--keys"))
        .Option(QStringLiteral("--percent"))
        .Option(QStringLiteral("--compare"))
        .Option(QStringLiteral("--min-threshold"))
        .Option(QStringLiteral("--from"))
        .Option(QStringLiteral("--rate"))
        .Option(QStringLiteral("--report"))
        .Option(QStringLiteral("--project"))
        .Option(QStringLiteral("--board"))
        .Option(QStringLiteral("--customer"))
        .Option(QStringLiteral("--operator"))
        .Option(QStringLiteral("--firmware"))
        .Option(QStringLiteral("--chip"))
        .Option(QStringLiteral("--notes"))
        .Flag(QStringLiteral("--json"))
        .Positionals(1, 1);
    if (const auto result = cli.Parse(args); result != CliArguments::Parsed)
        return CliArguments::ExitFor(result);

    OfflineKeyTestOptions options;
    // Options not given keep OfflineKeyTestOptions' own values.
    if (cli.IsSet(QStringLiteral("--keys")) && !ParseChannelList(cli.Value(QStringLiteral("--keys")), &options.keys))
        return cli.UsageError(QStringLiteral("--keys takes channel numbers 0 to 31, such as 3,8,TK12"));
    if (cli.IsSet(QStringLiteral("--percent"))) {
        // Every '%' is removed first, so "50%" reads as 50; anything other than 40, 50 or 60 maps
        // to -1 and is refused.
        const QString p = cli.Value(QStringLiteral("--percent")).trimmed().remove(u'%');
        options.percent = p == u"40" ? 40 : p == u"50" ? 50 : p == u"60" ? 60 : -1;
        if (options.percent < 0)
            return cli.UsageError(QStringLiteral("--percent takes 40, 50 or 60"));
    }
    if (cli.IsSet(QStringLiteral("--compare")) &&
        !ParseNumber(cli.Value(QStringLiteral("--compare")), -32768, &options.compareValue))
        return cli.UsageError(QStringLiteral("--compare takes a whole number"));
    if (cli.IsSet(QStringLiteral("--min-threshold")) &&
        !ParseNumber(cli.Value(QStringLiteral("--min-threshold")), 0, &options.minimumThreshold))
        return cli.UsageError(QStringLiteral("--min-threshold takes a whole number of at least 0"));
    if (cli.IsSet(QStringLiteral("--from"))) {
        bool ok = false;
        // Read as a 64-bit number, so values up to UINT32_MAX pass and larger ones are caught
        // rather than overflowing an int.
        options.fromSample = cli.Value(QStringLiteral("--from")).trimmed().toLongLong(&ok);
        if (!ok || options.fromSample < 0 || options.fromSample > int64_t(UINT32_MAX))
            return cli.UsageError(QStringLiteral("--from takes a sample number from 0 to 4294967295"));
    }

    if (cli.IsSet(QStringLiteral("--rate"))) {
        bool ok = false;
        options.framesPerSecond = cli.Value(QStringLiteral("--rate")).trimmed().toDouble(&ok);
        // !(framesPerSecond > 0) is true for NaN as well as for zero and negatives, so a NaN rate
        // is refused too.
        if (!ok || !(options.framesPerSecond > 0) || options.framesPerSecond > KeyTestPacing::kMaxRate)
            return cli.UsageError(QStringLiteral("--rate takes frames per second above 0, at most 20000"));
    }
    // The report's cover fields are usage errors without --report, so none of them is silently
    // ignored.
    for (const char *name : {"--project", "--board", "--customer", "--operator", "--firmware", "--chip", "--notes"})
        if (cli.IsSet(QString::fromLatin1(name)) && !cli.IsSet(QStringLiteral("--report")))
            return cli.UsageError(QStringLiteral("%1 goes with --report").arg(QString::fromLatin1(name)));

    const QString path = cli.Positional().first();
    KeyTestRun test;
    OfflineKeyTestResult run;
    QString error;
    // On failure, error holds the reason, which is reported against the input file.
    if (!OfflineKeyTestRun(path, options, test, &run, &error)) {
        ReportProblem(path, 0, error);
        return CliProblems;
    }

    const std::vector<KeyRecord> &keys = test.Record().Keys();
    if (cli.IsSet(QStringLiteral("--json"))) {
        QJsonArray keyArray;
        // Figures are computed from each record with the chosen percent, the same way for JSON and
        // table output.
        for (const KeyRecord &key : keys)
            keyArray.append(KeyJson(key, ComputeKeyFigures(key, options.percent)));
        QJsonArray untested;
        for (int channel : run.untested)
            untested.append(QJsonObject{{"key", int(run.keyChannels.indexOf(channel)) + 1}, {"channel", channel}});
        PrintOut(QString::fromUtf8(QJsonDocument(QJsonObject{{"file", path},
                                                             {"frames", qint64(run.frames)},
                                                             {"startSample", qint64(run.startSample)},
                                                             {"pressInNoise", PressInNoiseJson(run.pressInNoise)},
                                                             {"percent", PercentText(options.percent)},
                                                             {"pacing", PacingJson(test.Pacing())},
                                                             {"keys", keyArray},
                                                             {"untested", untested}})
                                       .toJson(QJsonDocument::Indented)));
    } else {
        const KeyTestPacing &pacing = test.Pacing();
        const QString limits =
            QStringLiteral("noise %1, press %2, release %3, attempt %4 frames (%5)")
                .arg(QString::number(pacing.noiseFrames), QString::number(pacing.pressStreak),
                     QString::number(pacing.releaseStreak), QString::number(pacing.attemptFrames),
                     pacing.framesPerSecond > 0 ? QStringLiteral("%1 frames/s").arg(pacing.framesPerSecond)
                                                : QStringLiteral("rate not known, counted as at 100 frames/s"));
        QString text = QStringLiteral("%1: %2 frames, test from sample %3, %4 key(s), thresholds at %5; %6\n")
                           .arg(path, QString::number(run.frames), QString::number(run.startSample),
                                QString::number(run.keyChannels.size()), PercentText(options.percent), limits);
        text += QStringLiteral("key   chan preset  touch suggested noise-max noise-min    snr    margins  cross-talk\n");
        for (const KeyRecord &key : keys)
            text += KeyLine(key, ComputeKeyFigures(key, options.percent)) + u'\n';
        // Drops the last newline: the last row's, or the header's when no key has a record.
        PrintOut(text.chopped(1));
    }

    int status = CliOk;
    // Said, not failed: the results are what this recording gives.
    if (run.pressInNoise.channel >= 0)
        ReportProblem(path, 0, PressInNoiseWindowText(run.pressInNoise));
    // Untested keys set the status to CliProblems but keep the printed results. They are named
    // KeyN (TKc) by their position in the test order.
    if (!run.untested.isEmpty()) {
        QStringList names;
        for (int channel : run.untested)
            names << QStringLiteral("Key%1 (TK%2)").arg(QString::number(run.keyChannels.indexOf(channel) + 1), QString::number(channel));
        ReportProblem(path, 0,
                      QStringLiteral("the file ended after %1 frames, before %2 could be tested%3")
                          .arg(run.frames)
                          .arg(names.join(QStringLiteral(", ")),
                               keys.empty() && run.frames < uint64_t(test.Pacing().noiseFrames)
                                   ? QStringLiteral(" (the noise alone takes %1 frames)").arg(test.Pacing().noiseFrames)
                                   : QString()));
        status = CliProblems;
    }

    // The report is still written after untested keys or a press in the noise window;
    // facts.untested carries the gaps into it.
    if (cli.IsSet(QStringLiteral("--report"))) {
        TuningReportFacts facts;
        // The report states when it was written, not when the file was recorded.
        facts.when = QDateTime::currentDateTime();
        facts.source = path;
        facts.startSample = run.startSample;
        facts.percent = options.percent;
        facts.minimumThreshold = uint32_t(options.minimumThreshold);
        facts.keys = keys;
        facts.untested = run.untested;
        facts.pacing = test.Pacing();
        // A negative frameType leaves both the frame type and chip id fields of the report at
        // their defaults.
        if (run.frameType >= 0) {
            facts.frameType = QString::number(run.frameType);
            facts.chipId = ReportChipIdText(run.frameType, run.chipId);
        }
        facts.project.project = cli.Value(QStringLiteral("--project"));
        facts.project.board = cli.Value(QStringLiteral("--board"));
        facts.project.customer = cli.Value(QStringLiteral("--customer"));
        facts.project.operatorName = cli.Value(QStringLiteral("--operator"));
        facts.project.firmware = cli.Value(QStringLiteral("--firmware"));
        facts.project.chip = cli.Value(QStringLiteral("--chip"));
        facts.project.notes = cli.Value(QStringLiteral("--notes"));
        const QString out = cli.Value(QStringLiteral("--report"));
        QString reason;
        // A failed report sets the status to CliProblems; the results printed above still stand.
        if (!WriteTuningReport(out, facts, &reason)) {
            ReportProblem(out, 0, reason);
            status = CliProblems;
        }
    }
    return status;
}
