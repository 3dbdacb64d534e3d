// kelvra-cli export CHIP [--data DIR] [--lang c|asm] [--variant m0|m1]
//     [--channel N=THRESHOLD]... [--disable N]... [--set SAVECFG=VALUE]... [--force] -o FILE

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "chipconfig/ChipTable.h"
#include "chipconfig/ChipTemplates.h"
#include "chipconfig/ExistingHeaderCheck.h"
#include "chipconfig/ExportConfigHeader.h"
#include "chipconfig/FindFileIgnoringCase.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "chipconfig/PageOptionValues.h"
#include "chipconfig/ReadConfigHeader.h"
#include "chipconfig/OutOfRangeTexts.h"
#include "platform/TextFile.h"

#include <QSet>

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace {

const char kHelp[] =
    "usage: kelvra-cli export CHIP [--data DIR] [--lang c|asm] [--variant m0|m1]\n"
    "                         [--channel N=THRESHOLD]... [--disable N]...\n"
    "                         [--set SAVECFG=VALUE]... [--force] -o FILE\n"
    "\n"
    "Writes the chip's config header as the configuration page's export does for\n"
    "the same choices: the template of the language and variant, with the channels,\n"
    "thresholds and option values the page shows after loading it, changed by the\n"
    "options below. Values the page would not take are refused, among them every\n"
    "enabled channel's threshold outside the chip's range, typed or from the\n"
    "template. The file is written whole or not at all, with CR LF line ends.\n"
    "An existing FILE whose thresholds, enables or options differ from what would\n"
    "be written, or that is not this chip's header, is left alone and the values\n"
    "are listed, unless --force is given; without it, one that cannot be read\n"
    "(no regular file, over 16 MiB) is not replaced either.\n"
    "\n"
    "  --data DIR             the Data folder (default: the one beside kelvra-cli)\n"
    "  --lang c|asm           C header or assembler include (default: c when the chip has one)\n"
    "  --variant m0|m1        library variant of a chip that has two (default: m0 when shown)\n"
    "  --channel N=THRESHOLD  enable channel TKN with that threshold\n"
    "  --disable N            disable channel TKN\n"
    "  --set SAVECFG=VALUE    an option by its define name: a choice's value or name,\n"
    "                         or a number within the option's range\n"
    "  --force                replace FILE even where its values differ\n"
    "  -o, --output FILE      the header to write\n"
    "\n"
    "Exit status: 0 written, 1 a value refused or a file problem, 2 bad usage.";

// Accepts a trimmed decimal from 0 to kChannelCount - 1. Anything else, an empty string included,
// gives nullopt, which callers turn into a usage error.
std::optional<int> ChannelNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 && n < kChannelCount ? std::optional<int>(n) : std::nullopt;
}

// The option item whose define is `name`, and its slot in page order.
ConfigItem *FindOption(ChipDefinition &chip, const QString &name, int *slot)
{
    // Slots count every item of every config word in order, matched or not, so a slot is the
    // item's position across all words. setSlots compares these with issue.slot.
    int s = 0;
    for (ConfigWord &word : chip.ConfigWords) {
        for (ConfigItem &item : word.Items) {
            // The first item with the define wins, so a later duplicate is never found. When
            // nothing matches, *slot is left untouched.
            if (item.SaveCfg == name) {
                *slot = s;
                return &item;
            }
            ++s;
        }
    }
    return nullptr;
}

} // namespace

// Checks usage, loads the chip table, picks a template and loads its values into the chip. It then
// applies --channel, --disable and --set in that order and collects every refusal before any file
// is touched. Usage errors return at once with the usage status; value refusals are only counted.
int RunExportCommand(const QStringList &args)
{
    CliArguments cli(QStringLiteral("export"), QString::fromUtf8(kHelp));
    cli.Option(QStringLiteral("--data"))
        .Option(QStringLiteral("--lang"))
        .Option(QStringLiteral("--variant"))
        .Option(QStringLiteral("--channel"), QString(), true)
        .Option(QStringLiteral("--disable"), QString(), true)
        .Option(QStringLiteral("--set"), QString(), true)
        .Option(QStringLiteral("--output"), QStringLiteral("-o"))
        .Flag(QStringLiteral("--force"))
        .Positionals(1, 1);
    if (const auto result = cli.Parse(args); result != CliArguments::Parsed)
        return CliArguments::ExitFor(result);
    if (!cli.IsSet(QStringLiteral("--output")))
        return cli.UsageError(QStringLiteral("-o FILE is required"));
    // --lang and --variant are only checked as words here; whether the chip offers them is settled
    // by the template search below.
    const QString lang = cli.Value(QStringLiteral("--lang"));
    if (!lang.isEmpty() && lang != u"c" && lang != u"asm")
        return cli.UsageError(QStringLiteral("--lang wants c or asm"));
    const QString variant = cli.Value(QStringLiteral("--variant"));
    if (!variant.isEmpty() && variant != u"m0" && variant != u"m1")
        return cli.UsageError(QStringLiteral("--variant wants m0 or m1"));

    const QString folder = DataFolderArgument(cli.Value(QStringLiteral("--data")));
    ChipTable table;
    if (!LoadChipDefinitionsFrom(folder, table)) {
        ReportProblem(folder, 0, QStringLiteral("no chip definition files (*.cfg) here"));
        return CliProblems;
    }
    // The name is upper-cased before lookup, so a chip can be named in any case.
    const QString chipName = cli.Positional().first().toUpper();
    if (!table.contains(chipName)) {
        ReportProblem(folder, 0, QStringLiteral("no chip %1 (kelvra-cli chips lists them)").arg(chipName));
        return CliProblems;
    }
    // Taken by value, so the template values and command-line edits below change only this copy.
    ChipDefinition chip = table.lookup(chipName);

    // The template for the language and variant, as the page's controls name it.
    const QVector<ChipTemplate> templates = ChipTemplates(chipName, chip);
    std::optional<ChipTemplate> chosen;
    QStringList offered;
    // Every template goes into offered for the error text. Only the first one matching the given
    // language and variant is chosen, an empty option matching any; with neither option given, the
    // first template wins.
    for (const ChipTemplate &t : templates) {
        const QString words = TemplateLanguageWord(t.useC) + u' ' + TemplateVariantWord(t.variant);
        offered << words.trimmed();
        if ((lang.isEmpty() || lang == TemplateLanguageWord(t.useC))
            && (variant.isEmpty() || variant == TemplateVariantWord(t.variant)) && !chosen)
            chosen = t;
    }
    if (!chosen) {
        ReportProblem(folder, 0, QStringLiteral("chip %1 has no %2 header; it offers: %3")
                                     .arg(chipName, (lang + u' ' + variant).trimmed(),
                                          offered.isEmpty() ? QStringLiteral("none") : offered.join(u", ")));
        return CliProblems;
    }
    const QString templatePath = FindFileIgnoringCase(folder, chosen->fileName);
    QByteArray templateText;
    QString refusal;
    if (!ReadTextFile(templatePath, &templateText, &refusal)) {
        ReportProblem(templatePath, 0, QStringLiteral("template cannot be read: %1").arg(refusal));
        return CliProblems;
    }
    // What the page shows after loading the template, and so would export.
    ReadConfigHeader(DecodeConfigHeader(templateText), chip);
    TakeShownValues(chip);

    // Counting instead of returning lets one run list every refused value: channels, options and
    // ranges.
    int refused = 0;
    auto refuse = [&](const QString &what) {
        ReportProblem(templatePath, 0, what);
        ++refused;
    };
    // The threshold as the page's edit would hold it: typed, or the template's.
    std::array<QString, kChannelCount> typed;
    // Seeded with the template's numbers, so channels not named by --channel are range-checked
    // with the values they already hold.
    for (int n = 0; n < kChannelCount; ++n)
        typed[size_t(n)] = QString::number(chip.ChannelThreshold[size_t(n)]);
    for (const QString &spec : cli.Values(QStringLiteral("--channel"))) {
        // Without '=', eq is -1 and left(-1) returns the whole spec; the eq < 0 test below still
        // rejects it.
        const qsizetype eq = spec.indexOf(u'=');
        const std::optional<int> n = ChannelNumber(spec.left(eq));
        bool ok = false;
        const QString given = spec.mid(eq + 1).trimmed();
        // toUInt refuses signs and fractions, so "3=-5" and "3=2.5" are usage errors.
        const uint32_t threshold = given.toUInt(&ok);
        if (eq < 0 || !n || !ok)
            return cli.UsageError(QStringLiteral("--channel wants N=THRESHOLD, N from 0 to 31: %1").arg(spec));
        // An unavailable channel is refused but still changed, so the later checks run and report
        // their problems too.
        if (!chip.ChannelAvailable[size_t(*n)])
            refuse(QStringLiteral("TK%1 is not offered by this header (no EnTk%1 define)").arg(*n));
        chip.ChannelEnabled[size_t(*n)] = 1;
        chip.ChannelThreshold[size_t(*n)] = int32_t(threshold);
        // typed keeps the text as given, so a range refusal quotes what the user wrote.
        typed[size_t(*n)] = given;
    }
    // Every --disable is applied after every --channel, so disabling a channel wins over enabling
    // it, whatever their order on the command line.
    for (const QString &spec : cli.Values(QStringLiteral("--disable"))) {
        const std::optional<int> n = ChannelNumber(spec);
        if (!n)
            return cli.UsageError(QStringLiteral("--disable wants a channel from 0 to 31: %1").arg(spec));
        if (!chip.ChannelAvailable[size_t(*n)])
            refuse(QStringLiteral("TK%1 is not offered by this header (no EnTk%1 define)").arg(*n));
        chip.ChannelEnabled[size_t(*n)] = 0;
    }
    // Records the slots of options set on the command line; only their export issues are refused
    // below.
    QSet<int> setSlots;
    for (const QString &spec : cli.Values(QStringLiteral("--set"))) {
        const qsizetype eq = spec.indexOf(u'=');
        // eq <= 0 rejects both a missing '=' and an empty name, as in "=5".
        if (eq <= 0)
            return cli.UsageError(QStringLiteral("--set wants SAVECFG=VALUE: %1").arg(spec));
        const QString value = spec.mid(eq + 1).trimmed();
        int slot = 0;
        ConfigItem *item = FindOption(chip, spec.left(eq).trimmed(), &slot);
        if (!item) {
            refuse(QStringLiteral("chip %1 has no option %2").arg(chipName, spec.left(eq).trimmed()));
            continue;
        }
        // Only item types 0 and 1 are accepted. From their use below, type 0 takes one of its
        // choices and type 1 a number within ItemMin and ItemMax.
        if (item->ItemType != 0 && item->ItemType != 1) {
            refuse(QStringLiteral("option %1 has no input on the page and cannot be set").arg(item->SaveCfg));
            continue;
        }
        bool ok = false;
        // A number is taken as is; choice names are tried only when the value is not a number, and
        // the first match wins. So "5" means the value 5 even where a choice is named "5" with a
        // different value.
        double number = value.toDouble(&ok);
        for (const ConfigChoice &choice : item->Choices) {
            if (!ok && choice.Name == value) {
                number = choice.Value;
                ok = true;
            }
        }
        if (!ok) {
            refuse(QStringLiteral("option %1: %2 is no number%3")
                       .arg(item->SaveCfg, value, item->ItemType == 0 ? QStringLiteral(" and no choice") : QString()));
            continue;
        }
        // Only type 1 is capped here. A type-0 number not among the choices is left for the
        // export's issue list.
        if (item->ItemType == 1 && number > double(std::numeric_limits<int32_t>::max())) {
            // The page's entry reads at most this; it would write that instead.
            refuse(QStringLiteral("option %1: %2 is more than the page's entry takes (at most %3)")
                       .arg(item->SaveCfg, value, QString::number(std::numeric_limits<int32_t>::max())));
            continue;
        }
        // As the page takes the choice or the typed number.
        int choice = -1;
        // choice becomes the index of the first choice whose value equals the number exactly, or
        // stays -1.
        for (int k = 0; k < item->Choices.size(); ++k) {
            if (choice < 0 && item->Choices[k].Value == number)
                choice = k;
        }
        // A type-0 number that matches no choice is stored raw, so the export flags it. Otherwise
        // OptionExportValue gets the choice index and the number truncated toward zero as text:
        // 12.7 gives "12", -3.9 gives "-3".
        item->ExportValue = item->ItemType == 0 && choice < 0
                                ? number // none of the choices: refused below
                                : OptionExportValue(*item, 0, choice, QString::number(std::trunc(number), 'f', 0));
        setSlots.insert(slot);
    }
    // Every enabled channel, as the page checks it, with the page's text.
    const ThresholdRefusal outOfRange = FindThresholdOutOfRange(chip, [&](int n) { return typed[size_t(n)]; });
    if (outOfRange.channel >= 0)
        refuse(outOfRange.text);
    // The export runs even after refusals so its option issues can be listed too; its text is
    // discarded when anything was refused.
    const ConfigHeaderExport exported = ExportConfigHeader(templateText, chip);
    for (const OptionValueIssue &issue : exported.issues) {
        if (!setSlots.contains(issue.slot))
            continue; // the template's own value, exported as the page would
        // The item is looked up again by define name to say what it allows: a range for type 1,
        // the choice list otherwise. If no item is found, allowed stays empty.
        const ConfigItem *item = nullptr;
        int slot = 0;
        item = FindOption(chip, issue.saveCfg, &slot);
        QString allowed;
        if (item && item->ItemType == 1)
            allowed = QStringLiteral("%1 to %2").arg(QString::number(item->ItemMin), QString::number(item->ItemMax));
        else if (item) {
            QStringList choices;
            for (const ConfigChoice &c : item->Choices)
                choices << QStringLiteral("%1 (%2)").arg(QString::number(c.Value), c.Name);
            allowed = QStringLiteral("one of ") + choices.join(u", ");
        }
        refuse(QStringLiteral("option %1: %2 is outside its range; allowed: %3")
                   .arg(issue.saveCfg, QString::number(issue.value), allowed));
    }
    // Any refusal ends the command here, before the output path is read or written.
    if (refused > 0)
        return CliProblems;

    const QString outPath = cli.Value(QStringLiteral("--output"));
    // --force replaces unasked; what is no file is still refused by the writer.
    const ExistingHeaderCheck existing = cli.IsSet(QStringLiteral("--force"))
                                             ? ExistingHeaderCheck{}
                                             : CheckExistingHeader(outPath, chipName, chip, exported.text);
    // An Unreadable outcome is refused with its description alone; the --force hint is added only
    // where consent is what's missing. With --force the existing file is never read.
    if (existing.outcome == ExistingHeaderCheck::Unreadable || existing.NeedsConsent()) {
        QString said = ExistingHeaderText(existing, outPath);
        if (existing.NeedsConsent())
            said += QStringLiteral("\nNot written; --force replaces it.");
        ReportProblem(outPath, 0, said);
        return CliProblems;
    }
    // CR LF ends are applied only to the written bytes; the comparison with an existing file above
    // used the export text as produced.
    if (!WriteOutputFile(outPath, ToCrLfLineEnds(exported.text)))
        return CliProblems;
    PrintOut(QStringLiteral("%1: %2 from %3").arg(outPath, chipName, chosen->fileName));
    return CliOk;
}
