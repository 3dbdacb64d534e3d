/*
 * Tests how chip definition files are found, parsed and stored. LoadChipDefinitions scans the Data
 * folder under a path for .cfg files in any letter case, reads each through IniProfile and
 * ReadChipDefinition, and stores the result in a ChipTable under the upper-cased base name. Files
 * it refuses are reported in an optional list of messages. The tests cover name folding and key
 * order, defaults for missing keys, truncation of counts to their low 8 bits, the caps on options,
 * choices, sections and file size, and special files that must not block the scan.
 * ChipTable::lookup inserts a default record when the name is missing, and several assertions rely
 * on this.
 */
#include "chipconfig/ChipTable.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "platform/IniProfile.h"
#include "support/TestSupport.h"
#include "acquisition/MustReturn.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Parses INI text held in memory, so the field rules are tested without any file.
ChipDefinition readText(const char *text)
{
    return ReadChipDefinition(IniProfile::fromText(QString::fromUtf8(text)));
}

} // namespace

TEST(ChipCatalogue, ScanFindsChipFilesByName)
{
    QTemporaryDir dir;
    // Only names ending in .cfg in any case, with a non-empty base, are loaded; "cfg", ".cfg",
    // ".cfgx", a text file and a directory named y.cfg are not.
    WriteFile(dir, "Data/abc.cfg", "[General]\nChipID=1\n");
    WriteFile(dir, "Data/Mixed.Cfg", "[General]\nChipID=2\n");
    WriteFile(dir, "Data/x.cfgx", "[General]\nChipID=3\n");
    WriteFile(dir, "Data/cfg", "[General]\nChipID=4\n");
    WriteFile(dir, "Data/.cfg", "[General]\nChipID=5\n");
    WriteFile(dir, "Data/notes.txt", "");
    QDir().mkpath(dir.filePath("Data/y.cfg"));
    WriteFile(dir, "Data/chip-ä.cfg", "[General]\nChipID=6\n");

    ChipTable table;
    EXPECT_TRUE(LoadChipDefinitions(dir.path(), table));
    // Upper case folds a to z only; the file found is read whatever its case.
    EXPECT_EQ(table.names(), (QStringList{"ABC", "CHIP-ä", "MIXED"}));
    EXPECT_EQ(table.lookup("ABC").ChipID, 1);
    EXPECT_EQ(table.lookup("MIXED").ChipID, 2);
    EXPECT_EQ(table.lookup("CHIP-ä").ChipID, 6);
}

TEST(ChipCatalogue, EmptyOrMissingFolderLoadsNothing)
{
    QTemporaryDir dir;
    ChipTable table;
    // Returns false both when the Data folder is missing and when it holds no chip files.
    EXPECT_FALSE(LoadChipDefinitions(dir.path(), table));
    QDir().mkpath(dir.filePath("Data"));
    EXPECT_FALSE(LoadChipDefinitions(dir.path(), table));
    EXPECT_TRUE(table.isEmpty());
}

TEST(ChipCatalogue, KeyOrderIsOrdinalOnUpperCaseNames)
{
    QTemporaryDir dir;
    // Empty files still count as chips, and only their names matter here.
    for (const char *name : {"chip9", "CHIP10", "ab", "a_b", "B"})
        WriteFile(dir, QStringLiteral("Data/%1.cfg").arg(name), "");
    ChipTable table;
    ASSERT_TRUE(LoadChipDefinitions(dir.path(), table));
    // Names are compared by code unit with no number sense: "AB" precedes "A_B" because 'B' (0x42)
    // is less than '_' (0x5F), and "CHIP10" precedes "CHIP9" because '1' is less than '9'.
    EXPECT_EQ(table.names(), (QStringList{"AB", "A_B", "B", "CHIP10", "CHIP9"}));
}

TEST(ChipCatalogue, LookupOfAnUnknownNameInsertsAnEmptyRecord)
{
    ChipTable table;
    // Like a map's operator[], an unknown name gets a default record inserted, so the table then
    // contains "NOPE" and has size 1.
    const ChipDefinition empty = table.lookup("NOPE");
    EXPECT_EQ(empty, ChipDefinition{});
    EXPECT_TRUE(table.contains("NOPE"));
    EXPECT_EQ(table.size(), 1);

    ChipDefinition changed = empty;
    changed.ChannelEnabled[3] = 1;
    // store writes the modified copy back under the same key, and the next lookup sees it.
    table.store("NOPE", changed);
    EXPECT_EQ(table.lookup("NOPE").ChannelEnabled[3], 1);
}

TEST(ChipCatalogue, MissingKeysTakeTheirDefaults)
{
    const ChipDefinition chip = readText("[General]\nUnrelated=1\n");
    // Threshold_Max defaults to 255 while the other numbers default to 0, and this also holds for
    // empty text.
    EXPECT_EQ(chip.Threshold_Max, 255);
    EXPECT_EQ(chip.ChipID, 0);
    EXPECT_EQ(chip.HaveC, 0);
    EXPECT_EQ(chip.Threshold_Min, 0);
    EXPECT_TRUE(chip.ConfigWords.isEmpty());
    EXPECT_TRUE(chip.PackageTypes.isEmpty());
    EXPECT_EQ(readText("").Threshold_Max, 255);
}

TEST(ChipCatalogue, GeneralKeysAndLow8BitTruncation)
{
    const ChipDefinition chip = readText(
        "[General]\nChipID=4660\nHaveC=257\nVidType=1\nThreshold_Min=-5\nThreshold_Max=900\n"
        "DifferCompValue=30\nHaveMulLib=1\nHaveM0=1\nHaveM1=513\n");
    // ChipID keeps its full value, but HaveC and HaveM1 keep only their low 8 bits: 257 is 0x101
    // and 513 is 0x201, and both give 1. The thresholds stay signed and untruncated.
    EXPECT_EQ(chip.ChipID, 4660);
    EXPECT_EQ(chip.HaveC, 1);
    EXPECT_EQ(chip.VidType, 1);
    EXPECT_EQ(chip.Threshold_Min, -5);
    EXPECT_EQ(chip.Threshold_Max, 900);
    EXPECT_EQ(chip.DifferCompValue, 30);
    EXPECT_EQ(chip.HaveMulLib, 1);
    EXPECT_EQ(chip.HaveM0, 1);
    EXPECT_EQ(chip.HaveM1, 1);
}

TEST(ChipCatalogue, PackagesCountFromZeroAndPinsFromOne)
{
    const ChipDefinition chip = readText(
        "[General]\nChipPackageTypeItemCount=2\n"
        "[ChipPackageTypeItem0]\nItemName=SOP8\nItemType=0\npinCnt=3\npin0=never\npin1=VDD\npin2=P1.2/TK3\npin3=GND\npin4=never\n"
        "[ChipPackageTypeItem1]\nItemName=QFN32\nItemType=257\n"
        "[ChipPackageTypeItem2]\nItemName=never\n");
    // Packages are read from section 0 to count-1, so Item2 is ignored. Pins are read from pin1 to
    // pinCnt, so pin0 and pin4 are dropped.
    ASSERT_EQ(chip.PackageTypes.size(), 2);
    EXPECT_EQ(chip.PackageTypes[0].ItemName, "SOP8");
    EXPECT_EQ(chip.PackageTypes[0].Pins, (QStringList{"VDD", "P1.2/TK3", "GND"}));
    EXPECT_EQ(chip.PackageTypes[1].ItemName, "QFN32");
    // ItemType 257 keeps its low 8 bits, which gives 1.
    EXPECT_EQ(chip.PackageTypes[1].ItemType, 1);
    EXPECT_TRUE(chip.PackageTypes[1].Pins.isEmpty());
    // A negative package count yields no packages.
    EXPECT_TRUE(readText("[General]\nChipPackageTypeItemCount=-4\n").PackageTypes.isEmpty());
}

TEST(ChipCatalogue, OptionsByTypeWithCountsModulo256)
{
    const ChipDefinition chip = readText(
        "[General_Cfg]\nGeneral_CfgWord=2\nGeneral_CfgItem0=300\nGeneral_CfgItem1=2\n"
        "[General_Cfg0_Item0]\nName=灵敏度\nItemType=0\nBitStart=0\nBitEnd=3\nSaveCfg=TKLib_SENS\n"
        "ItemMin=5\nItemMax=9\nItemCount=2\nItem0_Name=低\nItem0_Val=1\nItem1_Name=高\nItem1_Val=-1\n"
        "TipTopUse=0\nTipTopName=ignored\nmodefylevel=1\n"
        "[General_Cfg1_Item0]\nName=扫描周期\nItemType=1\nItemMin=10\nItemMax=4294967295\n"
        "ItemCount=3\nItem0_Name=ignored\nTipTopUse=1\nTipTopName=A|B|C\n"
        "[General_Cfg1_Item1]\nName=Label only\nItemType=7\nItemCount=3\nItemMin=3\n");
    ASSERT_EQ(chip.ConfigWords.size(), 2);
    // General_CfgItem0=300 keeps its low 8 bits, 300 - 256 = 44, so word 0 has 44 options even
    // though only its first section exists.
    EXPECT_EQ(chip.ConfigWords[0].Count, 44);
    EXPECT_EQ(chip.ConfigWords[0].Items.size(), 44);
    const ConfigItem &list = chip.ConfigWords[0].Items[0];
    EXPECT_EQ(list.Name, "灵敏度");
    EXPECT_EQ(list.BitEnd, 3);
    EXPECT_EQ(list.SaveCfg, "TKLib_SENS");
    EXPECT_EQ(list.ItemMin, 0);  // list options ignore the numeric range
    EXPECT_EQ(list.ItemMax, 0);
    ASSERT_EQ(list.Choices.size(), 2);
    EXPECT_EQ(list.Choices[1].Name, "高");
    EXPECT_EQ(list.Choices[1].Value, 4294967295.0); // taken as unsigned 32-bit
    EXPECT_TRUE(list.TipTopName.isEmpty());         // TipTopUse 0
    EXPECT_EQ(list.modefylevel, 1);
    // A missing option section still yields an option, with defaults.
    EXPECT_EQ(chip.ConfigWords[0].Items[43], ConfigItem{});

    const ConfigItem &number = chip.ConfigWords[1].Items[0];
    EXPECT_EQ(number.ItemMin, 10);
    // The numeric range is kept up to the unsigned 32-bit maximum.
    EXPECT_EQ(number.ItemMax, 4294967295.0);
    EXPECT_TRUE(number.Choices.isEmpty()); // numeric options ignore the choices
    EXPECT_EQ(number.TipTopName, "A|B|C");

    const ConfigItem &label = chip.ConfigWords[1].Items[1];
    // A type other than 0 or 1 keeps its number but gets neither choices nor a range.
    EXPECT_EQ(label.ItemType, 7);
    EXPECT_TRUE(label.Choices.isEmpty());
    EXPECT_EQ(label.ItemMin, 0);
}

TEST(ChipCatalogue, WordCountKeepsItsLow8Bits)
{
    // 256 wraps to 0 words and 257 wraps to 1.
    EXPECT_TRUE(readText("[General_Cfg]\nGeneral_CfgWord=256\n").ConfigWords.isEmpty());
    EXPECT_EQ(readText("[General_Cfg]\nGeneral_CfgWord=257\n").ConfigWords.size(), 1);
}

TEST(ChipCatalogue, FindsTheFirstChipWithAnIdentifierInKeyOrder)
{
    ChipTable table;
    ChipDefinition a, b;
    a.ChipID = b.ChipID = 4660;
    a.VidType = 1;
    b.VidType = 7;
    table.store("ZETA", a);
    // Both chips share one identifier. ALPHA sorts before ZETA, so its VidType of 7 is returned
    // even though ZETA was stored first.
    table.store("ALPHA", b);
    const auto facts = table.findByChipId(4660);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->VidType, 7);
    EXPECT_FALSE(table.findByChipId(1).has_value());
}

TEST(ChipCatalogue, BadFilesLoadWhatTheyCanAndNeverStopTheScan)
{
    QTemporaryDir dir;
    WriteFile(dir, "Data/EMPTY.cfg", "");
    QByteArray binary;
    for (int i = 0; i < 65536; ++i)
        binary.append(char((i * 7919) & 0xFF));
    WriteFile(dir, "Data/BINARY.cfg", binary);
    // The header alone asks for two billion packages and 255 words of 255 options, and the padding
    // then puts the file over the size limit.
    QByteArray huge = "[General]\nChipID=9\nChipPackageTypeItemCount=2000000000\n[General_Cfg]\nGeneral_CfgWord=255\n";
    for (int i = 0; i < 255; ++i)
        huge += QStringLiteral("General_CfgItem%1=255\n").arg(i).toLatin1();
    huge += QByteArray(40 * 1024 * 1024, 'x');
    WriteFile(dir, "Data/HUGE.cfg", huge);
    const QString locked = WriteFile(dir, "Data/LOCKED.cfg", "[General]\nChipID=1\n");
    // Clearing every permission makes the file unreadable, and the scan must still reach GOOD.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    WriteFile(dir, "Data/GOOD.cfg", "[General]\nChipID=5\n");

    ChipTable table;
    EXPECT_TRUE(LoadChipDefinitions(dir.path(), table));
    EXPECT_EQ(table.lookup("GOOD").ChipID, 5);
    // An empty file still loads, as a record with default values.
    EXPECT_EQ(table.lookup("EMPTY").Threshold_Max, 255);
    // Beyond 16 MiB a file is no chip definition: not read at all.
    EXPECT_FALSE(table.names().contains("HUGE"));
}

TEST(ChipCatalogue, SpecialFilesNamedLikeChipsAreSkippedWithoutBlocking)
{
    QTemporaryDir dir;
    WriteFile(dir, "Data/GOOD.cfg", "[General]\nChipID=5\n");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Data")));
    // Opening a named pipe without a writer blocks forever.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("Data/PIPE.cfg")).constData(), 0600), 0);
    // The link points to a character device that never ends when read.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("Data/ZERO.cfg")));

    ChipTable table;
    QStringList skipped;
    // The scan has to come back despite the pipe and the device, and the skipped files are
    // collected in the list.
    MustReturn("LoadChipDefinitions", [&] { EXPECT_TRUE(LoadChipDefinitions(dir.path(), table, &skipped)); });
    EXPECT_EQ(table.names(), QStringList{"GOOD"});
    // Said, not only skipped: the window lists these at start-up.
    skipped.sort();
    ASSERT_EQ(skipped.size(), 2) << skipped.join('\n').toStdString();
    // Each message is the path followed by ": skipped: " and a reason; the device message is
    // checked by its prefix only.
    EXPECT_EQ(skipped[0], dir.filePath("Data/PIPE.cfg") + ": skipped: is a named pipe, not a regular file");
    EXPECT_TRUE(skipped[1].startsWith(dir.filePath("Data/ZERO.cfg") + ": skipped: is a device"))
        << skipped[1].toStdString();
    // The joined start-up message must carry every entry.
    const QString message = SkippedChipsMessage(skipped);
    EXPECT_TRUE(message.contains(skipped[0]) && message.contains(skipped[1])) << message.toStdString();
}

TEST(ChipCatalogue, ChipsBeyondTheSizeCapsAreSkippedWithAMessage)
{
    // Option counts per word; the option sections need not exist to be built.
    const auto words = [](const QList<int> &counts) {
        QByteArray text = "[General_Cfg]\nGeneral_CfgWord=" + QByteArray::number(counts.size()) + "\n";
        for (int i = 0; i < counts.size(); ++i)
            text += "General_CfgItem" + QByteArray::number(i) + "=" + QByteArray::number(counts[i]) + "\n";
        return text;
    };
    // 258 list options: 257 of 255 choices (65,535) and a last one of `lastCount`.
    const auto choices = [&](int lastCount) {
        // Word 0 holds 255 options and word 1 holds three, and every section asks for 255 choices
        // except the last.
        QByteArray text = words({255, 3});
        for (int j = 0; j < 255; ++j)
            text += "[General_Cfg0_Item" + QByteArray::number(j) + "]\nItemCount=255\n";
        text += "[General_Cfg1_Item0]\nItemCount=255\n[General_Cfg1_Item1]\nItemCount=255\n"
                "[General_Cfg1_Item2]\nItemCount=" + QByteArray::number(lastCount) + "\n";
        return text;
    };
    // 16 words of 255 options plus one word of 16 gives 16 * 255 + 16 = 4096, exactly the cap; 17
    // gives 4097.
    QList<int> atCap(16, 255);
    atCap.append(16); // 4,096 options
    QTemporaryDir dir;
    WriteFile(dir, "Data/ITEMS_AT_CAP.cfg", words(atCap));
    atCap.last() = 17;
    WriteFile(dir, "Data/ITEMS_OVER.cfg", words(atCap));
    WriteFile(dir, "Data/CHOICES_AT_CAP.cfg", choices(1));
    WriteFile(dir, "Data/CHOICES_OVER.cfg", choices(2));
    // 255 * 255 = 65025 options is far past the option cap, and that is the reason given for this
    // file.
    WriteFile(dir, "Data/WORDS_255.cfg", words(QList<int>(255, 255))); // 16.6 million choices if built
    // Gigabytes in the INI reader once, for 8 bytes a section.
    QByteArray sections;
    // Writes one section more than IniProfile::kMaxSections, whose limit appears in the message as
    // 16384.
    for (int i = 0; i <= IniProfile::kMaxSections; ++i)
        sections += "[S" + QByteArray::number(i) + "]\nk=1\n";
    WriteFile(dir, "Data/SECTIONS.cfg", sections);

    ChipTable table;
    QStringList skipped;
    ASSERT_TRUE(LoadChipDefinitions(dir.path(), table, &skipped));
    // Only the two files exactly at their caps load, and each of the four files over a cap is
    // skipped with a message.
    EXPECT_EQ(table.names(), (QStringList{"CHOICES_AT_CAP", "ITEMS_AT_CAP"}));
    skipped.sort();
    ASSERT_EQ(skipped.size(), 4);
    // Full paths end in the file name, so sorting puts CHOICES_OVER, ITEMS_OVER, SECTIONS and
    // WORDS_255 in that order.
    EXPECT_TRUE(skipped[0].endsWith("CHOICES_OVER.cfg: skipped: 65537 list choices (at most 65536 per chip)"))
        << skipped[0].toStdString();
    EXPECT_TRUE(skipped[1].endsWith("ITEMS_OVER.cfg: skipped: 4097 options (at most 4096 per chip)"))
        << skipped[1].toStdString();
    EXPECT_TRUE(skipped[2].endsWith("SECTIONS.cfg: skipped: more than 16384 sections")) << skipped[2].toStdString();
    EXPECT_TRUE(skipped[3].endsWith("WORDS_255.cfg: skipped: 65025 options (at most 4096 per chip)"))
        << skipped[3].toStdString();
}
