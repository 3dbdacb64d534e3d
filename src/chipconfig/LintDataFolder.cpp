/*
 * Checks a folder of chip definition files and their config header templates, and returns findings
 * with a file and a line without changing anything. Run lints only the last file for each chip
 * name and reports the earlier ones it replaces. For each chip, LintChip parses the profile and
 * logs every key the loader reads. It then checks those reads for non-integers, out-of-range
 * values and missing keys, and checks the model's consistency. Next it reads the chip's templates
 * through one folder listing made at construction. Last, it checks pin labels against the channels
 * that a readable template defines.
 */
#include "LintDataFolder.h"

#include "ChipTemplates.h"
#include "ConfigHeaderPatterns.h"
#include "FolderListing.h"
#include "LoadChipDefinitions.h"
#include "PackageGeometry.h"
#include "PatchDefine.h"
#include "ReadConfigHeader.h"
#include "platform/IniProfile.h"
#include "platform/TextFile.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <limits>
#include <optional>

namespace {

// When a chip has more options than this, the model check warns that the later ones are not shown.
constexpr int kOptionSlots = 20; // the configuration page shows this many options
constexpr qint64 kMaxInt = std::numeric_limits<int32_t>::max();

// An inclusive range of allowed integer values.
struct Range
{
    qint64 low;
    qint64 high;
};

// The range of every integer key the loader reads. Keys stored in 8 bits
// would wrap silently beyond 255; flags other than 0 and 1 mean nothing.
std::optional<Range> IntegerRange(const QString &section, const QString &key)
{
    // Section and key are lowered, so both match without regard to case. A section rule wins over
    // the generic rules below it: ItemType gets 0 to 1 in [ChipPackageTypeItem0] but 0 to 255
    // elsewhere. A key with no range here gets only the whole-number check.
    const QString k = key.toLower();
    const QString s = section.toLower();
    if (s == u"general") {
        if (k == u"chipid")
            return Range{0, 0xFFFF}; // the stream carries 16 bits
        if (k == u"havec" || k == u"havemullib" || k == u"havem0" || k == u"havem1" || k == u"vidtype")
            return Range{0, 1};
        if (k == u"threshold_min" || k == u"threshold_max")
            return Range{0, kMaxInt};
        if (k == u"differcompvalue")
            return Range{0, 0x7FFF}; // compared with 16-bit differences
        if (k == u"chippackagetypeitemcount")
            return Range{0, 256};
    }
    if (s.startsWith(u"chippackagetypeitem")) {
        if (k == u"itemtype")
            return Range{0, 1};
        if (k == u"pincnt")
            return Range{1, 1024};
    }
    // Every integer key of [General_Cfg] gets 0 to 255.
    if (s == u"general_cfg")
        return Range{0, 255};
    if (k == u"bitstart" || k == u"bitend")
        return Range{0, 31};
    if (k == u"itemtype" || k == u"itemcount")
        return Range{0, 255};
    if (k == u"tiptopuse" || k == u"modefylevel")
        return Range{0, 1};
    // Covers ItemMin, ItemMax and every Item…_Val key of a list option.
    if (k == u"itemmin" || k == u"itemmax" || (k.startsWith(u"item") && k.endsWith(u"_val")))
        return Range{0, kMaxInt}; // read as unsigned: a negative number becomes huge
    return std::nullopt;
}

bool IsPlainInteger(const QString &raw)
{
    // Only an optional sign and decimal digits pass, after IniProfile's cleaning: "0x10", "1.5"
    // and an empty value do not.
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+$"));
    return plain.match(IniProfile::cleanText(raw)).hasMatch();
}

QString Describe(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("empty") : value;
}

class Linter
{
public:
    // The folder is listed once, here, and every template look-up of every chip reuses that
    // listing.
    explicit Linter(const QString &dataFolder) : m_folder(dataFolder), m_listing(dataFolder) {}

    QVector<LintFinding> Run();

private:
    void Add(const QString &file, int line, const QString &message) { m_out.append({file, line, message}); }
    void LintChip(const ChipDefinitionFile &file);
    void LintReads(const QString &file, const QVector<ProfileRead> &reads, const ChipDefinition &chip);
    void LintModel(const QString &file, const IniProfile &ini, const ChipDefinition &chip);
    // Returns the channels that some readable template defines.
    QSet<int> LintTemplates(const QString &file, const QString &chipName, const IniProfile &ini,
                            const ChipDefinition &chip, bool *anyReadable);
    void LintTemplate(const QString &path, const ChipDefinition &chip, const QByteArray &bytes,
                      QSet<int> &offered);
    void LintPins(const QString &file, const IniProfile &ini, const ChipDefinition &chip,
                  const QSet<int> &offered, bool checkChannels);

    QString m_folder;
    FolderListing m_listing;
    QVector<LintFinding> m_out;
};

QVector<LintFinding> Linter::Run()
{
    const QVector<ChipDefinitionFile> files = FindChipDefinitionFiles(m_folder);
    // A folder with no chip definition gives this one finding and nothing else.
    if (files.isEmpty()) {
        Add(m_folder, 0, QStringLiteral("no chip definition files (*.cfg) here"));
        return m_out;
    }
    // Each chip name maps to the last file that names it. An earlier file with the same name is
    // reported and not linted, since the later file replaces it.
    QHash<QString, QString> lastFileOfChip;
    for (const ChipDefinitionFile &f : files)
        lastFileOfChip[f.name] = f.path;
    for (const ChipDefinitionFile &f : files) {
        const QString winner = lastFileOfChip.value(f.name);
        if (winner != f.path) {
            Add(f.path, 0, QStringLiteral("names chip %1 like %2, which is read later and replaces this file")
                               .arg(f.name, QFileInfo(winner).fileName()));
            continue;
        }
        LintChip(f);
    }
    return m_out;
}

void Linter::LintChip(const ChipDefinitionFile &file)
{
    QString text;
    if (!ReadChipDefinitionText(file.path, &text)) {
        Add(file.path, 0, QStringLiteral("cannot be read"));
        return;
    }
    // A NUL character marks binary content, and nothing further is checked.
    if (text.contains(QChar(0))) {
        Add(file.path, 0, QStringLiteral("is not a text file"));
        return;
    }
    const IniProfile ini = IniProfile::fromText(text);
    // The loader skips such a chip rather than build it; so does the check.
    if (const QString problem = ChipDefinitionSizeProblem(ini); !problem.isEmpty()) {
        Add(file.path, 0, QStringLiteral("skipped at start-up: ") + problem);
        return;
    }
    QVector<ProfileRead> reads;
    // The read log is attached only while the chip is built, so reads lists exactly the loader's
    // reads in their order. It is detached before reads is used.
    ini.setReadLog(&reads);
    const ChipDefinition chip = ReadChipDefinition(ini);
    ini.setReadLog(nullptr);

    // A duplicate with an empty key is a whole repeated section.
    for (const ProfileDuplicate &d : ini.duplicates()) {
        if (d.key.isEmpty())
            Add(file.path, d.line, QStringLiteral("section [%1] repeated; the one on line %2 is read, this one is ignored")
                                       .arg(d.section, QString::number(d.winnerLine)));
        else
            Add(file.path, d.line, QStringLiteral("key %1 repeated in [%2]; line %3 is read, this one is ignored")
                                       .arg(d.key, d.section, QString::number(d.winnerLine)));
    }
    LintReads(file.path, reads, chip);
    LintModel(file.path, ini, chip);
    // anyReadable tells LintPins whether the channel check means anything: with no readable
    // template, no channel is offered, and every pin label would be reported.
    bool anyReadable = false;
    const QSet<int> offered = LintTemplates(file.path, file.name, ini, chip, &anyReadable);
    LintPins(file.path, ini, chip, offered, anyReadable);
}

// A key whose value nothing uses, given the rest of the file, may be left out.
bool Irrelevant(const ProfileRead &r, const ChipDefinition &chip)
{
    // HaveM0 and HaveM1 of [General] matter only when HaveMulLib is 1, so their absence is not
    // reported otherwise.
    const QString key = r.key.toLower();
    return chip.HaveMulLib != 1 && r.section.compare(u"General", Qt::CaseInsensitive) == 0
           && (key == u"havem0" || key == u"havem1");
}

void Linter::LintReads(const QString &file, const QVector<ProfileRead> &reads, const ChipDefinition &chip)
{
    int lastFoundLine = 1;
    QSet<QString> missingSections;
    for (const ProfileRead &r : reads) {
        if (r.found) {
            lastFoundLine = r.line;
            if (!r.integer)
                continue;
            // A value that is not a plain integer is reported with what parseInt makes of it, and
            // gets no range check.
            if (!IsPlainInteger(r.rawValue)) {
                Add(file, r.line, QStringLiteral("%1 = %2 in [%3] is not a whole number; it reads as %4")
                                      .arg(r.key, Describe(IniProfile::cleanText(r.rawValue)), r.section,
                                           QString::number(IniProfile::parseInt(r.rawValue))));
                continue;
            }
            const std::optional<Range> range = IntegerRange(r.section, r.key);
            // The range is checked in 64 bits, so a value such as 4294967295 is compared as it is
            // written.
            const qint64 value = IniProfile::cleanText(r.rawValue).toLongLong();
            if (range && (value < range->low || value > range->high))
                Add(file, r.line, QStringLiteral("%1 = %2 in [%3] is outside %4 to %5")
                                      .arg(r.key, QString::number(value), r.section, QString::number(range->low),
                                           QString::number(range->high)));
            continue;
        }
        if (r.line == 0) {
            // The whole section is missing: say so once, at the key that asked for it.
            if (!missingSections.contains(r.section.toLower())) {
                missingSections.insert(r.section.toLower());
                Add(file, lastFoundLine,
                    QStringLiteral("section [%1] is missing; all its keys take their defaults").arg(r.section));
            }
            continue;
        }
        if (Irrelevant(r, chip))
            continue;
        Add(file, r.line, QStringLiteral("key %1 is missing in [%2]; it reads as %3")
                              .arg(r.key, r.section, Describe(r.defaultValue)));
    }
}

void Linter::LintModel(const QString &file, const IniProfile &ini, const ChipDefinition &chip)
{
    const QString general = QStringLiteral("General");
    // Threshold_Min above Threshold_Max leaves no threshold that both bounds allow.
    if (chip.Threshold_Min > chip.Threshold_Max)
        Add(file, ini.lineOf(general, "Threshold_Min"),
            QStringLiteral("Threshold_Min %1 is above Threshold_Max %2").arg(QString::number(chip.Threshold_Min), QString::number(chip.Threshold_Max)));
    if (chip.HaveMulLib == 1 && chip.HaveM0 != 1 && chip.HaveM1 != 1)
        Add(file, ini.lineOf(general, "HaveMulLib"),
            QStringLiteral("HaveMulLib is 1 but neither HaveM0 nor HaveM1 is 1: no variant can be chosen"));

    // Options are counted across every config word, which is the number the page would need slots
    // for.
    int options = 0;
    for (int w = 0; w < chip.ConfigWords.size(); ++w) {
        const ConfigWord &word = chip.ConfigWords[w];
        for (int j = 0; j < word.Items.size(); ++j) {
            ++options;
            const ConfigItem &item = word.Items[j];
            const QString section = QStringLiteral("General_Cfg%1_Item%2").arg(QString::number(w), QString::number(j));
            const int line = ini.lineOf(section) ? ini.lineOf(section) : 1;
            if (item.SaveCfg.isEmpty())
                Add(file, line, QStringLiteral("option %1 in [%2] has no SaveCfg: it is written to no define")
                                    .arg(Describe(item.Name), section));
            if (item.BitStart > item.BitEnd)
                Add(file, ini.lineOf(section, "BitStart"),
                    QStringLiteral("BitStart %1 is above BitEnd %2").arg(QString::number(item.BitStart), QString::number(item.BitEnd)));
            if (item.ItemType == 0 && item.Choices.isEmpty())
                Add(file, line, QStringLiteral("list option %1 in [%2] has no choices").arg(Describe(item.Name), section));
            if (item.ItemType == 1 && item.ItemMin > item.ItemMax)
                Add(file, ini.lineOf(section, "ItemMin"),
                    QStringLiteral("ItemMin %1 is above ItemMax %2").arg(QString::number(item.ItemMin), QString::number(item.ItemMax)));
        }
    }
    if (options > kOptionSlots)
        Add(file, ini.lineOf("General_Cfg", "General_CfgWord"),
            QStringLiteral("%1 options; the configuration page shows only the first %2").arg(QString::number(options), QString::number(kOptionSlots)));

    for (int p = 0; p < chip.PackageTypes.size(); ++p) {
        const PackageType &package = chip.PackageTypes[p];
        const QString section = QStringLiteral("ChipPackageTypeItem%1").arg(p);
        const int pins = int(package.Pins.size());
        // cntLine is 0 when the section has no pinCnt key.
        const int cntLine = ini.lineOf(section, "pinCnt");
        // Labels past the count are never read.
        int extra = 0;
        // Counts the labels that run on without a gap after the last counted pin. pinCnt 8 with
        // pin9 and pin10 present gives extra 2, and the finding names pins 9 to 10.
        while (ini.lineOf(section, QStringLiteral("pin%1").arg(pins + extra + 1)) != 0)
            ++extra;
        if (extra > 0 && cntLine != 0)
            Add(file, cntLine, QStringLiteral("pinCnt is %1 but pins %2 to %3 are labelled too; they are ignored")
                                   .arg(QString::number(pins), QString::number(pins + 1), QString::number(pins + extra)));
        // Without a pinCnt key, or with no pins, the shape checks are skipped.
        if (cntLine == 0 || pins == 0)
            continue;
        // ItemType 0 is a two-row package and 1 a four-sided one, and each needs its pins to
        // divide evenly among its sides.
        if (package.ItemType == 0 && pins % 2 != 0)
            Add(file, cntLine, QStringLiteral("two-row package %1 with %2 pins: not divisible by 2")
                                   .arg(Describe(package.ItemName), QString::number(pins)));
        if (package.ItemType == 1 && pins % 4 != 0)
            Add(file, cntLine, QStringLiteral("four-sided package %1 with %2 pins: not divisible by 4")
                                   .arg(Describe(package.ItemName), QString::number(pins)));
    }
}

QSet<int> Linter::LintTemplates(const QString &file, const QString &chipName, const IniProfile &ini,
                                const ChipDefinition &chip, bool *anyReadable)
{
    QSet<int> offered;
    const QString general = QStringLiteral("General");
    // Each template the chip's settings make the program expect is looked up in the shared
    // listing.
    for (const ChipTemplate &t : ChipTemplates(chipName, chip)) {
        // Found as the program finds it: a name differing only in case will do.
        const QString path = m_listing.Find(t.fileName);
        QByteArray bytes;
        if (!QFileInfo(path).isFile()) {
            // The line of the key that makes the program expect this file.
            int line = t.variant == 0 ? ini.lineOf(general, "HaveM0")
                       : t.variant == 1 ? ini.lineOf(general, "HaveM1")
                       : t.useC ? ini.lineOf(general, "HaveC")
                                : ini.lineOf(general);
            Add(file, line ? line : 1, QStringLiteral("template %1 is missing").arg(t.fileName));
            continue;
        }
        if (!ReadTextFile(path, &bytes)) {
            Add(path, 0, QStringLiteral("cannot be read"));
            continue;
        }
        // A NUL byte marks binary content, and such a template counts as unreadable for the
        // channel check.
        if (bytes.contains('\0')) {
            Add(path, 0, QStringLiteral("is not a text file"));
            continue;
        }
        *anyReadable = true;
        LintTemplate(path, chip, bytes, offered);
    }
    // Options whose SaveCfg is no valid pattern are reported once, on the chip file.
    for (int w = 0; w < chip.ConfigWords.size(); ++w) {
        for (int j = 0; j < chip.ConfigWords[w].Items.size(); ++j) {
            const ConfigItem &item = chip.ConfigWords[w].Items[j];
            if (item.SaveCfg.isEmpty())
                continue;
            const int line = ini.lineOf(QStringLiteral("General_Cfg%1_Item%2").arg(QString::number(w), QString::number(j)), "SaveCfg");
            // The three checks go in order and at most one is reported: too long, holding "(?#",
            // or not usable as a pattern. Usability is tested against an empty text, where
            // DefineMatchLines gives no value for a pattern it cannot use.
            if (!IsUsableSaveCfg(item.SaveCfg))
                Add(file, line, QStringLiteral("SaveCfg %1 is longer than %2 bytes; the option is never read or written")
                                    .arg(item.SaveCfg, QString::number(kMaxSaveCfgBytes)));
            else if (item.SaveCfg.contains(QStringLiteral("(?#")))
                Add(file, line, QStringLiteral("SaveCfg %1 holds a pattern comment \"(?#\"; the option is never read or written")
                                    .arg(item.SaveCfg));
            else if (!DefineMatchLines(QByteArray(), OptionPattern(item.SaveCfg)))
                Add(file, line, QStringLiteral("SaveCfg %1 is not a valid pattern; the option is never read or written")
                                    .arg(item.SaveCfg));
        }
    }
    return offered;
}

void Linter::LintTemplate(const QString &path, const ChipDefinition &chip, const QByteArray &bytes,
                          QSet<int> &offered)
{
    // The values the page would show from this template.
    ChipDefinition shown = chip;
    ReadConfigHeader(DecodeConfigHeader(bytes), shown);

    for (int n = 0; n < kChannelCount; ++n) {
        // Any enable define makes the channel offered, even without a threshold define. Each
        // repeat after the first is reported at its own line.
        const QVector<int> enables = DefineMatchLines(bytes, ChannelEnablePattern(n)).value_or(QVector<int>());
        if (enables.isEmpty())
            continue;
        offered.insert(n);
        for (int i = 1; i < enables.size(); ++i)
            Add(path, enables[i], QStringLiteral("EnTk%1 defined again (first on line %2); the first is read, export rewrites both")
                                      .arg(QString::number(n), QString::number(enables[0])));
        const QVector<int> thresholds = DefineMatchLines(bytes, ChannelThresholdPattern(n)).value_or(QVector<int>());
        if (thresholds.isEmpty()) {
            Add(path, enables[0], QStringLiteral("EnTk%1 has no threshold define TKLib_TK%1_F_THRESHOLD").arg(n));
            continue;
        }
        for (int i = 1; i < thresholds.size(); ++i)
            Add(path, thresholds[i],
                QStringLiteral("TKLib_TK%1_F_THRESHOLD defined again (first on line %2); the first is read, export rewrites both")
                    .arg(QString::number(n), QString::number(thresholds[0])));
        // Compared as unsigned 32-bit numbers, the form in which export writes thresholds.
        const uint32_t value = uint32_t(shown.ChannelThreshold[n]);
        if (value < uint32_t(chip.Threshold_Min) || value > uint32_t(chip.Threshold_Max))
            Add(path, thresholds[0], QStringLiteral("threshold %1 of TK%2 is outside the chip's %3 to %4")
                                         .arg(QString::number(value), QString::number(n), QString::number(chip.Threshold_Min),
                                              QString::number(chip.Threshold_Max)));
    }

    // One budget is shared by all the option searches of this template.
    DefineSearchBudget budget; // as the page's reading of this template has
    for (const ConfigWord &word : shown.ConfigWords) {
        for (const ConfigItem &item : word.Items) {
            if (item.SaveCfg.isEmpty() || !IsUsableSaveCfg(item.SaveCfg))
                continue;
            // searched tells why a search stopped. TooComplex and SpansLines depend on this
            // template's text, so they are reported here and not on the chip file.
            DefineSearchResult searched = DefineSearchResult::Searched;
            const std::optional<QVector<int>> lines =
                DefineMatchLines(bytes, OptionPattern(item.SaveCfg), &searched, &budget);
            if (searched == DefineSearchResult::TooComplex)
                Add(path, 0, QStringLiteral("SaveCfg %1 of option %2 is no valid pattern here: its search gives up "
                                            "(too many steps); the option is never read or written")
                                 .arg(item.SaveCfg, Describe(item.Name)));
            else if (searched == DefineSearchResult::SpansLines)
                Add(path, 0, QStringLiteral("SaveCfg %1 of option %2 is no valid pattern here: it matches across "
                                            "lines or defines; the option is never read or written")
                                 .arg(item.SaveCfg, Describe(item.Name)));
            if (!lines)
                continue; // an invalid pattern is reported on the chip file
            if (lines->isEmpty()) {
                Add(path, 0, QStringLiteral("no define %1 for option %2").arg(item.SaveCfg, Describe(item.Name)));
                continue;
            }
            for (int i = 1; i < lines->size(); ++i)
                Add(path, lines->at(i), QStringLiteral("SaveCfg %1 of option %2 matches another define (first on line %3); "
                                                       "the first is read, export rewrites both")
                                            .arg(item.SaveCfg, Describe(item.Name), QString::number(lines->at(0))));
            // The value the page would show, taken from the template through shown.
            const double v = item.CurrentValue;
            // A list option must hold one of its choices; a list with no choices was already
            // reported by the model check. A numeric option must lie within ItemMin to ItemMax.
            if (item.ItemType == 0) {
                bool known = false;
                for (const ConfigChoice &c : item.Choices)
                    known = known || c.Value == v;
                if (!known && !item.Choices.isEmpty())
                    Add(path, lines->at(0), QStringLiteral("%1 is %2, which is none of the option's choices")
                                                .arg(item.SaveCfg, QString::number(v, 'f', 0)));
            } else if (item.ItemType == 1 && (v < item.ItemMin || v > item.ItemMax)) {
                Add(path, lines->at(0), QStringLiteral("%1 is %2, outside the option's %3 to %4")
                                            .arg(item.SaveCfg, QString::number(v, 'f', 0), QString::number(item.ItemMin),
                                                 QString::number(item.ItemMax)));
            }
        }
    }
}

void Linter::LintPins(const QString &file, const IniProfile &ini, const ChipDefinition &chip,
                      const QSet<int> &offered, bool checkChannels)
{
    for (int p = 0; p < chip.PackageTypes.size(); ++p) {
        const QString section = QStringLiteral("ChipPackageTypeItem%1").arg(p);
        const QStringList &pins = chip.PackageTypes[p].Pins;
        for (int i = 0; i < pins.size(); ++i) {
            const QString key = QStringLiteral("pin%1").arg(i + 1);
            const int line = ini.lineOf(section, key);
            if (line == 0)
                continue; // reported as missing
            if (pins[i].isEmpty()) {
                Add(file, line, QStringLiteral("%1 in [%2] has an empty label").arg(key, section));
                continue;
            }
            // The diagram's rule, so lint checks exactly the pins a click toggles.
            const int n = LabelChannel(pins[i]);
            // With no readable template, checkChannels is false and no pin is reported for an
            // unoffered channel.
            if (n >= 0 && checkChannels && !offered.contains(n))
                Add(file, line, QStringLiteral("%1 names TK%2, but no template of the chip defines EnTk%2").arg(key, QString::number(n)));
        }
    }
}

} // namespace

QVector<LintFinding> LintDataFolder(const QString &dataFolder)
{
    // Each call builds a fresh Linter, so the folder is listed once per call and findings never
    // carry over between calls.
    return Linter(dataFolder).Run();
}
