/*
 * Loads chip definitions from a Data folder. The folder is scanned for ".cfg" files; each file's
 * text is read and parsed into an INI profile, its option counts are checked against the caps, and
 * only then is a ChipDefinition built. Worker threads claim files through a shared atomic index
 * and write into a result vector laid out like the found list. The calling thread then stores and
 * reports the results in file order, so the table is written from one thread only.
 */
#include "LoadChipDefinitions.h"

#include "ChipTable.h"
#include "platform/IniProfile.h"
#include "platform/ProgramFolder.h"
#include "platform/TextFile.h"
#include "platform/UserFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Counts that the file format leaves unbounded; beyond these a file is garbage.
constexpr int kMaxPackages = 256;
constexpr int kMaxPins = 1024;

// Keeps only the low 8 bits: 300 becomes 44 and -1 becomes 255, so any count read through it is at
// most 255.
uint8_t low8(int v)
{
    return static_cast<uint8_t>(v & 0xFF);
}

// Reinterprets the int's bits as unsigned 32-bit, so -1 becomes 4294967295 rather than a negative
// double.
double unsigned32(int v)
{
    return static_cast<double>(static_cast<uint32_t>(v));
}

// Upper-cases only a to z and leaves every other character as it is, so the result does not depend
// on the locale.
QString upperAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

// List choices (ItemType 0) come from the Item<k>_Name and Item<k>_Val pairs, at most 255 of them.
// ItemMin and ItemMax are read only for ItemType 1, and other types get neither. TipTopName is
// read only when TipTopUse is 1.
ConfigItem readItem(const IniProfile &ini, const QString &section)
{
    ConfigItem item;
    item.Name = ini.readString(section, "Name");
    item.ItemType = low8(ini.readInt(section, "ItemType", 0));
    item.BitStart = low8(ini.readInt(section, "BitStart", 0));
    item.BitEnd = low8(ini.readInt(section, "BitEnd", 0));
    item.SaveCfg = ini.readString(section, "SaveCfg");
    if (item.ItemType == 0) {
        const int count = low8(ini.readInt(section, "ItemCount", 0));
        for (int k = 0; k < count; ++k) {
            ConfigChoice choice;
            choice.Name = ini.readString(section, QLatin1String("Item") + QString::number(k) + QLatin1String("_Name"));
            choice.Value = unsigned32(ini.readInt(section, QLatin1String("Item") + QString::number(k) + QLatin1String("_Val"), 0));
            item.Choices.append(choice);
        }
    } else if (item.ItemType == 1) {
        item.ItemMin = unsigned32(ini.readInt(section, "ItemMin", 0));
        item.ItemMax = unsigned32(ini.readInt(section, "ItemMax", 0));
    }
    item.TipTopUse = low8(ini.readInt(section, "TipTopUse", 0));
    if (item.TipTopUse == 1)
        item.TipTopName = ini.readString(section, "TipTopName");
    item.modefylevel = low8(ini.readInt(section, "modefylevel", 0));
    return item;
}

// The options and list choices that the file's counts ask for, without
// building any of them.
void countOptions(const IniProfile &ini, qint64 *items, qint64 *choices)
{
    const QString cfg = QStringLiteral("General_Cfg");
    // Both counts pass through low8, so the item total is at most 255 words of 255 options, which
    // is 65025.
    const int words = low8(ini.readInt(cfg, "General_CfgWord", 0));
    *items = *choices = 0;
    for (int i = 0; i < words; ++i)
        *items += low8(ini.readInt(cfg, QStringLiteral("General_CfgItem%1").arg(i), 0));
    if (*items > kMaxChipItems)
        return; // too many already; counting their choices would cost what the cap saves
    // This second pass repeats the per-word reads and counts choices only for list options. It
    // uses the same low8 cuts as readItem, so the totals match what ReadChipDefinition would
    // build.
    for (int i = 0; i < words; ++i) {
        const int count = low8(ini.readInt(cfg, QStringLiteral("General_CfgItem%1").arg(i), 0));
        for (int j = 0; j < count; ++j) {
            const QString section = QLatin1String("General_Cfg") + QString::number(i) + QLatin1String("_Item") + QString::number(j);
            if (low8(ini.readInt(section, "ItemType", 0)) == 0)
                *choices += low8(ini.readInt(section, "ItemCount", 0));
        }
    }
}

} // namespace

// The reader's refusal is checked first, so a profile that was not read whole is never counted.
// Options are checked before choices. For example, 20 words of 255 options give "5100 options (at
// most 4096 per chip)".
QString ChipDefinitionSizeProblem(const IniProfile &ini)
{
    if (!ini.refusal().isEmpty())
        return ini.refusal();
    qint64 items = 0, choices = 0;
    countOptions(ini, &items, &choices);
    if (items > kMaxChipItems)
        return QStringLiteral("%1 options (at most %2 per chip)").arg(QString::number(items), QString::number(kMaxChipItems));
    if (choices > kMaxChipChoices)
        return QStringLiteral("%1 list choices (at most %2 per chip)").arg(QString::number(choices), QString::number(kMaxChipChoices));
    return QString();
}

ChipDefinition ReadChipDefinition(const IniProfile &ini)
{
    ChipDefinition chip;
    const QString general = QStringLiteral("General");
    chip.ChipID = ini.readInt(general, "ChipID", 0);
    chip.HaveC = low8(ini.readInt(general, "HaveC", 0));
    chip.VidType = ini.readInt(general, "VidType", 0);
    chip.Threshold_Min = ini.readInt(general, "Threshold_Min", 0);
    chip.Threshold_Max = ini.readInt(general, "Threshold_Max", 255);
    chip.DifferCompValue = ini.readInt(general, "DifferCompValue", 0);
    chip.HaveMulLib = low8(ini.readInt(general, "HaveMulLib", 0));
    chip.HaveM0 = low8(ini.readInt(general, "HaveM0", 0));
    chip.HaveM1 = low8(ini.readInt(general, "HaveM1", 0));

    // Package and pin counts are clamped with qMin rather than low8. A negative count leaves the
    // loop empty, so the chip gets no packages.
    const int packages = qMin(ini.readInt(general, "ChipPackageTypeItemCount", 0), kMaxPackages);
    for (int p = 0; p < packages; ++p) {
        const QString section = QStringLiteral("ChipPackageTypeItem%1").arg(p);
        PackageType package;
        package.ItemName = ini.readString(section, "ItemName");
        package.ItemType = low8(ini.readInt(section, "ItemType", 0));
        const int pins = qMin(ini.readInt(section, "pinCnt", 0), kMaxPins);
        // Pins are numbered from 1: a pinCnt of 3 reads pin1 to pin3 into Pins[0] to Pins[2].
        for (int i = 1; i <= pins; ++i)
            package.Pins.append(ini.readString(section, QStringLiteral("pin%1").arg(i)));
        chip.PackageTypes.append(package);
    }

    const QString cfg = QStringLiteral("General_Cfg");
    const int words = low8(ini.readInt(cfg, "General_CfgWord", 0));
    for (int i = 0; i < words; ++i) {
        ConfigWord word;
        word.Count = low8(ini.readInt(cfg, QStringLiteral("General_CfgItem%1").arg(i), 0));
        for (int j = 0; j < word.Count; ++j)
            word.Items.append(readItem(ini, QLatin1String("General_Cfg") + QString::number(i) + QLatin1String("_Item") + QString::number(j)));
        chip.ConfigWords.append(word);
    }
    return chip;
}

QVector<ChipDefinitionFile> FindChipDefinitionFiles(const QString &dataFolder)
{
    QVector<ChipDefinitionFile> found;
    // Hidden and system entries are included so that such .cfg files are found as well;
    // directories are dropped further down.
    QDirIterator it(dataFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString fileName = info.fileName();
        // A name of four characters or fewer, such as ".cfg" itself, leaves no chip name and is
        // skipped.
        if (fileName.size() <= 4)
            continue;
        if (fileName.right(4).compare(QStringLiteral(".cfg"), Qt::CaseInsensitive) != 0)
            continue;
        if (info.isDir())
            continue;
        // On a case-sensitive file system the file found is the one to read.
        found.append(ChipDefinitionFile{upperAscii(fileName.left(fileName.size() - 4)), info.filePath()});
    }
    return found;
}

bool ReadChipDefinitionText(const QString &path, QString *text, QString *reason)
{
    // Regular files only: a named pipe would block start-up in open().
    QByteArray bytes;
    // On failure only reason is filled in, and text is left untouched.
    if (!ReadUserFile(path, &bytes, reason))
        return false;
    *text = DecodeProfileText(bytes);
    return true;
}

bool LoadChipDefinitionsFrom(const QString &dataFolder, ChipTable &table, QStringList *skipped)
{
    const QVector<ChipDefinitionFile> found = FindChipDefinitionFiles(dataFolder);
    if (found.isEmpty())
        return false;

    // Reading and parsing are independent per file: a catalogue of thousands of
    // chips is read on every core, then stored and reported in file order.
    struct Loaded
    {
        ChipDefinition chip;
        QString problem; // empty: the chip is offered
    };
    // There is one slot per found file. Only the thread that claimed index i writes slot i, so no
    // lock is needed.
    std::vector<Loaded> loaded(size_t(found.size()));
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        // The atomic post-increment hands out each index exactly once, and a thread stops when its
        // index passes the end.
        for (qsizetype i; (i = next++) < found.size();) {
            QString text, reason;
            if (!ReadChipDefinitionText(found[i].path, &text, &reason)) {
                loaded[size_t(i)].problem = reason;
                continue;
            }
            const IniProfile ini = IniProfile::fromText(text);
            if (QString problem = ChipDefinitionSizeProblem(ini); !problem.isEmpty())
                loaded[size_t(i)].problem = std::move(problem);
            else
                loaded[size_t(i)].chip = ReadChipDefinition(ini);
        }
    };
    constexpr qsizetype kFilesPerThread = 64; // fewer files are read faster than a thread starts
    // One helper per core beyond the calling thread, but no more than one per 64 files. With 8
    // cores and 300 files this is min(7, 4) = 4 helpers. A hardware_concurrency of 0 counts as 1,
    // which gives no helpers.
    const qsizetype helpers = std::min<qsizetype>(std::max(1u, std::thread::hardware_concurrency()) - 1,
                                                  found.size() / kFilesPerThread);
    std::vector<std::thread> pool;
    // At most 7 helpers start, so at most 8 threads read, counting the caller.
    for (qsizetype t = 0; t < std::min<qsizetype>(helpers, 7); ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error &) {
            break; // no more threads: this one reads the rest
        }
    }
    // The calling thread also takes files, so every file is read even when no helper could start.
    work();
    for (std::thread &t : pool)
        t.join();

    // Results are handled in the scan order, so the skip lines and the store calls for repeated
    // names follow the order in which the files were found.
    for (qsizetype i = 0; i < found.size(); ++i) {
        Loaded &l = loaded[size_t(i)];
        if (!l.problem.isEmpty()) {
            const QString message = QStringLiteral("%1: skipped: %2").arg(found[i].path, l.problem);
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            if (skipped)
                skipped->append(message);
            continue;
        }
        // Stored only after all threads have joined, so the table is never written concurrently.
        table.store(found[i].name, std::move(l.chip));
    }
    // Returns true even when every file was skipped; false comes only from an empty scan.
    return true;
}

bool LoadChipDefinitions(const QString &programFolder, ChipTable &table, QStringList *skipped)
{
    return LoadChipDefinitionsFrom(programFolder + QStringLiteral("/Data"), table, skipped);
}

bool LoadChipDefinitions(QStringList *skipped)
{
    return LoadChipDefinitions(ProgramFolder(), ChipTable::instance(), skipped);
}

QString SkippedChipsMessage(const QStringList &skipped)
{
    // For example, 25 skipped files give 20 lines followed by "and 5 more".
    constexpr int kShown = 20; // a box the screen can hold
    QString text = QStringLiteral("Chip definitions skipped (the chips are not offered):");
    for (int i = 0; i < skipped.size() && i < kShown; ++i)
        text += u'\n' + skipped[i];
    if (skipped.size() > kShown)
        text += QStringLiteral("\nand %1 more").arg(skipped.size() - kShown);
    return text;
}
