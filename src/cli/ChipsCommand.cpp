// kelvra-cli chips [--data DIR] [--json]

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "chipconfig/ChipTable.h"
#include "chipconfig/ChipTemplates.h"
#include "chipconfig/FolderListing.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "chipconfig/ReadConfigHeader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Printed by CliArguments::Parse when --help or -h is given.
const char kHelp[] =
    "usage: kelvra-cli chips [--data DIR] [--json]\n"
    "\n"
    "Lists the chip catalogue as Kelvra reads it: chip names and identifiers,\n"
    "languages and library variants, the header templates with the channels each\n"
    "offers, packages (outline, pin count) and the touch-library options with their\n"
    "types and choices.\n"
    "\n"
    "  --data DIR   the Data folder (default: the one beside kelvra-cli)\n"
    "  --json       one JSON document instead of text\n"
    "\n"
    "Exit status: 0 listed, 1 no chip definitions found, 2 bad usage.";

// One header template of a chip: whether its file could be read, and the channels whose enable
// define it holds.
struct TemplateFacts
{
    ChipTemplate choice;
    bool readable = false;
    QVector<int> channels; // the channels the template defines
};

// Each template from ChipTemplates is looked up in the folder listing and read; a template that
// cannot be read is still listed, with readable false and no channels.
QVector<TemplateFacts> ReadTemplates(const FolderListing &folder, const QString &name, const ChipDefinition &chip)
{
    QVector<TemplateFacts> out;
    for (const ChipTemplate &t : ChipTemplates(name, chip)) {
        TemplateFacts facts{t, false, {}};
        QString text;
        if (ReadConfigHeaderFile(folder.Find(t.fileName), &text)) {
            facts.readable = true;
            // ReadConfigHeader fills a copy, so the table's definition is left as loaded; channels
            // are appended in ascending order, which ChannelRuns relies on.
            ChipDefinition shown = chip;
            ReadConfigHeader(text, shown);
            for (int n = 0; n < kChannelCount; ++n) {
                if (shown.ChannelAvailable[n])
                    facts.channels.append(n);
            }
        }
        out.append(facts);
    }
    return out;
}

// Type 0 is a list, 1 a number and any other value a label; ChipJson and ChipText branch on the
// same values.
QString ItemTypeWord(uint8_t type)
{
    return type == 0 ? QStringLiteral("list") : type == 1 ? QStringLiteral("number") : QStringLiteral("label");
}

// Type 0 gives two rows, 1 four sides, and any other value no outline.
QString PackageTypeWord(uint8_t type)
{
    return type == 0 ? QStringLiteral("two rows") : type == 1 ? QStringLiteral("four sides") : QStringLiteral("no outline");
}

// Fixed notation with no decimal places, so large values print in full digits rather than with an
// exponent.
QString Number(double v)
{
    return QString::number(v, 'f', 0);
}

// "TK0-TK3, TK8": runs of consecutive channels.
QString ChannelRuns(const QVector<int> &channels)
{
    QStringList runs;
    for (int i = 0; i < channels.size();) {
        int j = i;
        // The run grows while the next channel is exactly one more: for 0,1,2,3,8 it stops at j =
        // 3, prints "TK0-TK3", then starts again at 8.
        while (j + 1 < channels.size() && channels[j + 1] == channels[j] + 1)
            ++j;
        runs << (i == j ? QStringLiteral("TK%1").arg(channels[i])
                        : QStringLiteral("TK%1-TK%2").arg(QString::number(channels[i]), QString::number(channels[j])));
        i = j + 1;
    }
    // An empty list prints as "none".
    return runs.isEmpty() ? QStringLiteral("none") : runs.join(QStringLiteral(", "));
}

// Distinct, non-empty words in template order: language words from useC when language is true,
// otherwise variant words; templates without a variant add nothing, so a one-library chip gives an
// empty list.
QStringList Words(const QVector<TemplateFacts> &templates, bool language)
{
    QStringList words;
    for (const TemplateFacts &t : templates) {
        const QString w = language ? TemplateLanguageWord(t.choice.useC) : TemplateVariantWord(t.choice.variant);
        if (!w.isEmpty() && !words.contains(w))
            words << w;
    }
    return words;
}

// Builds the JSON form of the same facts ChipText prints: headers with their readable channels,
// packages with their pins, and every option of every config word.
QJsonObject ChipJson(const QString &name, const ChipDefinition &chip, const QVector<TemplateFacts> &templates)
{
    QJsonArray headers;
    for (const TemplateFacts &t : templates) {
        QJsonArray channels;
        for (int n : t.channels)
            channels.append(n);
        headers.append(QJsonObject{{"file", t.choice.fileName},
                                   {"language", TemplateLanguageWord(t.choice.useC)},
                                   {"variant", TemplateVariantWord(t.choice.variant)},
                                   {"readable", t.readable},
                                   {"channels", channels}});
    }
    QJsonArray packages;
    for (const PackageType &p : chip.PackageTypes)
        packages.append(QJsonObject{{"name", p.ItemName}, {"type", int(p.ItemType)},
                                    {"outline", PackageTypeWord(p.ItemType)}, {"pinCount", int(p.Pins.size())},
                                    {"pins", QJsonArray::fromStringList(p.Pins)}});
    QJsonArray options;
    for (const ConfigWord &word : chip.ConfigWords) {
        for (const ConfigItem &item : word.Items) {
            QJsonObject o{{"name", item.Name}, {"define", item.SaveCfg}, {"type", ItemTypeWord(item.ItemType)},
                          {"careful", item.modefylevel == 1}};
            // List options carry their choices and number options their limits; labels carry
            // neither.
            if (item.ItemType == 0) {
                QJsonArray choices;
                for (const ConfigChoice &c : item.Choices)
                    choices.append(QJsonObject{{"name", c.Name}, {"value", c.Value}});
                o.insert("choices", choices);
            } else if (item.ItemType == 1) {
                o.insert("min", item.ItemMin);
                o.insert("max", item.ItemMax);
            }
            options.append(o);
        }
    }
    return QJsonObject{{"name", name},
                       {"chipId", chip.ChipID},
                       {"languages", QJsonArray::fromStringList(Words(templates, true))},
                       {"variants", QJsonArray::fromStringList(Words(templates, false))},
                       {"thresholdMin", chip.Threshold_Min},
                       {"thresholdMax", chip.Threshold_Max},
                       {"headers", headers},
                       {"packages", packages},
                       {"options", options}};
}

QString ChipText(const QString &name, const ChipDefinition &chip, const QVector<TemplateFacts> &templates)
{
    // ChipID is shown in decimal and in hex padded to four digits, so 18 shows as "18 (0x0012)".
    QString text = QStringLiteral("%1  chip id %2 (0x%3)\n")
                       .arg(name, QString::number(chip.ChipID),
                            QStringLiteral("%1").arg(uint32_t(chip.ChipID), 4, 16, QChar(u'0')));
    const QStringList variants = Words(templates, false);
    // A chip whose templates name no variant reads "one library" instead of an empty list.
    text += QStringLiteral("  languages: %1; variants: %2; thresholds %3 to %4\n")
                .arg(Words(templates, true).join(QStringLiteral(", ")),
                     variants.isEmpty() ? QStringLiteral("one library") : variants.join(QStringLiteral(", ")),
                     QString::number(chip.Threshold_Min), QString::number(chip.Threshold_Max));
    for (const TemplateFacts &t : templates)
        text += QStringLiteral("  header %1: %2\n")
                    .arg(t.choice.fileName,
                         t.readable ? QStringLiteral("channels ") + ChannelRuns(t.channels) : QStringLiteral("missing"));
    for (const PackageType &p : chip.PackageTypes)
        text += QStringLiteral("  package %1: %2, %3 pins\n")
                    .arg(p.ItemName, PackageTypeWord(p.ItemType), QString::number(p.Pins.size()));
    for (const ConfigWord &word : chip.ConfigWords) {
        for (const ConfigItem &item : word.Items) {
            QString what;
            if (item.ItemType == 0) {
                QStringList choices;
                for (const ConfigChoice &c : item.Choices)
                    choices << Number(c.Value) + u'=' + c.Name;
                what = QStringLiteral("list ") + choices.join(u' ');
            } else if (item.ItemType == 1) {
                what = QStringLiteral("number %1 to %2").arg(Number(item.ItemMin), Number(item.ItemMax));
            } else {
                what = QStringLiteral("label only");
            }
            text += QStringLiteral("  option %1 (%2): %3\n").arg(item.Name, item.SaveCfg, what);
        }
    }
    return text;
}

} // namespace

// Parses the arguments, loads the chip definitions of the Data folder, then builds either a JSON
// object or a text block for each chip in the table's name order and prints them all at once.
int RunChipsCommand(const QStringList &args)
{
    CliArguments cli(QStringLiteral("chips"), QString::fromUtf8(kHelp));
    cli.Option(QStringLiteral("--data")).Flag(QStringLiteral("--json"));
    // Help exits with 0 and bad usage with 2, through ExitFor.
    if (const auto result = cli.Parse(args); result != CliArguments::Parsed)
        return CliArguments::ExitFor(result);

    const QString folder = DataFolderArgument(cli.Value(QStringLiteral("--data")));
    ChipTable table;
    // A folder without definition files is reported without a line number and ends with exit
    // status 1.
    if (!LoadChipDefinitionsFrom(folder, table)) {
        ReportProblem(folder, 0, QStringLiteral("no chip definition files (*.cfg) here"));
        return CliProblems;
    }
    const bool json = cli.IsSet(QStringLiteral("--json"));
    QJsonArray chips;
    QStringList texts;
    // One listing of the folder serves the template lookups of every chip.
    const FolderListing listing(folder);
    for (const QString &name : table.names()) {
        const ChipDefinition chip = table.lookup(name);
        const QVector<TemplateFacts> templates = ReadTemplates(listing, name, chip);
        if (json)
            chips.append(ChipJson(name, chip, templates));
        else
            texts << ChipText(name, chip, templates);
    }
    // JSON output wraps the chips with the folder they came from; in text, each chip's block ends
    // with a line end, so joining on '\n' leaves a blank line between chips.
    if (json)
        PrintOut(QString::fromUtf8(QJsonDocument(QJsonObject{{"dataFolder", folder}, {"chips", chips}})
                                       .toJson(QJsonDocument::Indented)));
    else
        PrintOut(texts.join(u'\n'));
    return CliOk;
}
