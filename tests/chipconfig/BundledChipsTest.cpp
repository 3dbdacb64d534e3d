/*
 * Checks the chip definitions and configuration headers in the bundled program folder against what
 * the rest of the code relies on. Both tests share one static ChipTable that is loaded on first
 * use and reused while it holds any chip. The first test walks every chip and records which field
 * values and pin labels occur, then requires that at least one chip shows each case the pages and
 * the pin-label parser handle. The second reads each chip's template headers with
 * ReadConfigHeaderFile and ReadConfigHeader and checks that every option and channel gets a value
 * within the chip's limits.
 */
#include "chipconfig/ChipTable.h"
#include "chipconfig/ChipTemplates.h"
#include "chipconfig/ConfigHeaderName.h"
#include "chipconfig/ConfigHeaderPatterns.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "chipconfig/PackageGeometry.h"
#include "chipconfig/PatchDefine.h"
#include "chipconfig/ReadConfigHeader.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The table is loaded again only while it is still empty, so a folder that yields no chips is
// rescanned on every call.
ChipTable &bundled()
{
    static ChipTable table;
    if (table.isEmpty())
        LoadChipDefinitions(BundledProgramFolder(), table);
    return table;
}

// Template header names come from ChipTemplates and ConfigHeaderName and are resolved under the
// Data folder of the bundled program folder.
QString dataPath(const QString &fileName)
{
    return BundledProgramFolder() + "/Data/" + fileName;
}

} // namespace

TEST(BundledChips, CatalogueCoversWhatThePagesAndTheParserUse)
{
    ChipTable &table = bundled();
    // Keeps the loop below from passing by default on an empty or nearly empty catalogue.
    ASSERT_GE(table.size(), 4);

    // findByChipId returns the first chip in key order with this identifier, and its three fields
    // are pinned to the bundled values.
    const auto facts = table.findByChipId(0x1234);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->VidType, 1);
    EXPECT_EQ(facts->DifferCompValue, 25);
    EXPECT_EQ(facts->Threshold_Min, 20);

    // Each set or flag gathers a fact across all chips, so the checks after the loop require that
    // some chip shows each case, not that every chip does.
    QSet<int> haveC, itemTypes, packageTypes, pinCounts;
    bool bothVariants = false, oneVariant = false, multiLineHelp = false, careful = false, channelPin = false;
    bool lowerCaseChannelPin = false, firstTkNamesNone = false, channelPastTheLastNamesNone = false;
    for (const QString &name : table.names()) {
        const ChipDefinition chip = table.lookup(name);
        haveC << chip.HaveC;
        // bothVariants needs a multi-library chip that offers both M0 and M1; oneVariant needs
        // exactly one of the two, and the != between the two comparisons tests for that.
        bothVariants |= chip.HaveMulLib == 1 && chip.HaveM0 == 1 && chip.HaveM1 == 1;
        oneVariant |= chip.HaveMulLib == 1 && (chip.HaveM0 == 1) != (chip.HaveM1 == 1);
        for (const ConfigWord &word : chip.ConfigWords) {
            for (const ConfigItem &item : word.Items) {
                itemTypes << item.ItemType;
                // Two or more '|' separators split the help into at least three lines.
                multiLineHelp |= item.TipTopUse == 1 && item.TipTopName.count(u'|') >= 2;
                careful |= item.modefylevel == 1;
            }
        }
        for (const PackageType &package : chip.PackageTypes) {
            packageTypes << package.ItemType;
            pinCounts << int(package.Pins.size());
            for (const QString &pin : package.Pins) {
                channelPin |= pin.contains(QStringLiteral("/TK"));
                // Labels that show how the diagram reads them: lower case counts,
                // only the first "TK" does, and a number past 31 names no channel.
                lowerCaseChannelPin |= LabelChannel(pin) >= 0 && !pin.contains(QStringLiteral("TK"));
                // A label with more than one "TK" that still names no channel shows that only the
                // first "TK" is parsed.
                firstTkNamesNone |= LabelChannel(pin) < 0 && pin.count(QStringLiteral("TK")) > 1;
                // A single "TK" followed by a digit that names no channel is a number past the
                // last channel.
                channelPastTheLastNamesNone |= LabelChannel(pin) < 0 && pin.count(QStringLiteral("TK")) == 1
                                               && pin.contains(QRegularExpression(QStringLiteral("TK[0-9]")));
            }
        }
    }
    // Both header forms must be exercised, since HaveC picks between .H and .INC in
    // ConfigHeaderName.
    EXPECT_EQ(haveC, (QSet<int>{0, 1}));
    EXPECT_TRUE(bothVariants);
    EXPECT_TRUE(oneVariant);
    EXPECT_TRUE(itemTypes.contains(0) && itemTypes.contains(1) && itemTypes.size() >= 3);
    EXPECT_TRUE(multiLineHelp);
    EXPECT_TRUE(careful);
    EXPECT_EQ(packageTypes, (QSet<int>{0, 1}));
    // Each of these pin counts must occur in at least one package.
    EXPECT_TRUE(pinCounts.contains(8) && pinCounts.contains(16) && pinCounts.contains(20) && pinCounts.contains(32));
    EXPECT_TRUE(channelPin);
    EXPECT_TRUE(lowerCaseChannelPin);
    EXPECT_TRUE(firstTkNamesNone);
    EXPECT_TRUE(channelPastTheLastNamesNone);
}

TEST(BundledChips, EveryHeaderDefinesEveryOptionAndAMixOfChannels)
{
    ChipTable &table = bundled();
    for (const QString &name : table.names()) {
        const ChipDefinition chip = table.lookup(name);
        // ChipTemplates lists the header files a chip can be opened with, and every chip needs at
        // least one.
        const QVector<ChipTemplate> templates = ChipTemplates(name, chip);
        EXPECT_FALSE(templates.isEmpty()) << name.toStdString();
        for (const ChipTemplate &t : templates) {
            const QString &file = t.fileName;
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(QFileInfo::exists(dataPath(file)));
            const QByteArray bytes = ReadFile(dataPath(file));
            // Bundled headers keep CR LF line ends, which ReadConfigHeaderFile turns into LF.
            EXPECT_TRUE(bytes.contains("\r\n"));
            // Only .H files may contain "#define", so the other template form must spell its
            // defines differently.
            EXPECT_EQ(file.endsWith(".H"), bytes.contains("#define"));

            QString text;
            ASSERT_TRUE(ReadConfigHeaderFile(dataPath(file), &text));
            // Every option is set to -1 first, so the ASSERT_GE below proves the header supplied
            // the value and the chip file did not.
            ChipDefinition read = chip;
            for (ConfigWord &word : read.ConfigWords)
                for (ConfigItem &item : word.Items)
                    item.CurrentValue = -1;
            ReadConfigHeader(text, read);

            int on = 0, off = 0, absent = 0;
            // Each header must have channels that are on, off and absent, so the page opened from
            // it shows all three states.
            for (int n = 0; n < kChannelCount; ++n) {
                if (!read.ChannelAvailable[n]) {
                    ++absent;
                    continue;
                }
                read.ChannelEnabled[n] ? ++on : ++off;
                // Thresholds of present channels must lie in the chip's range, and each channel
                // must have its own threshold define.
                EXPECT_GE(read.ChannelThreshold[n], chip.Threshold_Min) << n;
                EXPECT_LE(read.ChannelThreshold[n], chip.Threshold_Max) << n;
                EXPECT_TRUE(ContainsDefine(bytes, ChannelThresholdPattern(n))) << n;
            }
            EXPECT_GT(on, 0);
            EXPECT_GT(off, 0);
            EXPECT_GT(absent, 0);

            for (const ConfigWord &word : read.ConfigWords) {
                for (const ConfigItem &item : word.Items) {
                    SCOPED_TRACE(item.SaveCfg.toStdString());
                    ASSERT_GE(item.CurrentValue, 0); // the define is there
                    if (item.ItemType == 1) {
                        EXPECT_GE(item.CurrentValue, item.ItemMin);
                        EXPECT_LE(item.CurrentValue, item.ItemMax);
                    }
                    if (item.ItemType == 0) {
                        bool known = false;
                        for (const ConfigChoice &choice : item.Choices)
                            known |= choice.Value == item.CurrentValue;
                        EXPECT_TRUE(known);
                    }
                }
            }
        }
        // The header the page opens the chip with is there.
        const bool useC = chip.HaveC == 1;
        // m1 is true only when M0 is unset, so a chip offering both variants is opened on M0.
        const QString first = ConfigHeaderName(name, chip.HaveMulLib, chip.HaveM0 == 1,
                                               chip.HaveM0 != 1 && chip.HaveM1 == 1, useC);
        EXPECT_TRUE(QFileInfo::exists(dataPath(first))) << first.toStdString();
    }
}
