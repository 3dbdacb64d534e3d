/*
 * Tests for how a header template's #define values are patched from a ChipDefinition, and how the
 * result is written to disk. ExportConfigHeader patches each channel's enable flag and threshold,
 * then each option found by its SaveCfg name. Every other byte is kept, and option values that
 * cannot be used as given are reported as issues. FindFileIgnoringCase, ExportHeaderName and
 * ExportConfigHeaderFile are checked too: the last finds the template under Data, writes CR LF
 * text, keeps the target on failure, and lets a callback decide whether to replace a header whose
 * values differ.
 */
#include "chipconfig/ConfigHeaderName.h"
#include "chipconfig/ExportConfigHeader.h"
#include "chipconfig/FindFileIgnoringCase.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Channels 0 .. 5 enabled 0/1 alternately with thresholds 10 + n, and two options.
const QByteArray kTemplate =
    "/* 模板 */\n"
    "#define EnTk0 0\n#define TKLib_TK0_F_THRESHOLD  10\n"
    "#define EnTk1 1\n#define TKLib_TK1_F_THRESHOLD  11\n"
    "#define EnTk2 0\n#define TKLib_TK2_F_THRESHOLD  12\n"
    "#define EnTk3 1\n"                                  // no threshold define
    "#define EnTk4 0\n#define TKLib_TK4_F_THRESHOLD  14\n"
    "#define EnTk5 1\n#define TKLib_TK5_F_THRESHOLD  15\n"
    "#define TKLib_TK20_F_THRESHOLD 20\n"                // a threshold without its enable
    "#define TKLib_SPEED   7\n"
    "#define TKLib_MODE 0\n"
    "#define TKLib_RESERVED 9 /* keep */\n";

// Name and SaveCfg are set to the same string, so a define is looked up by that name. Type 1 gets
// the range 0 to 255 and type 0 gets choices with values 0, 1 and 2; other types get neither,
// which is why type 2 is written unchecked.
ConfigItem item(const QString &saveCfg, uint8_t type, double exportValue)
{
    ConfigItem it;
    it.Name = saveCfg;
    it.SaveCfg = saveCfg;
    it.ItemType = type;
    it.ExportValue = exportValue;
    if (type == 1) {
        it.ItemMin = 0;
        it.ItemMax = 255;
    }
    if (type == 0)
        it.Choices = {{"a", 0}, {"b", 1}, {"c", 2}};
    return it;
}

// All items go into one config word in the given order, so an item's index is the slot reported in
// an issue; for example, the second item is slot 1.
ChipDefinition chip(QVector<ConfigItem> items)
{
    ChipDefinition c;
    c.Threshold_Max = 1023;
    ConfigWord word;
    word.Count = uint8_t(items.size());
    word.Items = std::move(items);
    c.ConfigWords = {word};
    return c;
}

// In the template, channel 4 is off with threshold 14, so it becomes EnTk4 1 with threshold 35.
// Channel 5 turns off, and its 15 stays because a disabled channel's threshold is not written.
// Channel 3 turns on, but the template has no threshold define for it, so only EnTk3 changes.
ChipDefinition typicalChip()
{
    ChipDefinition c = chip({item("TKLib_SPEED", 1, 120), item("TKLib_MODE", 0, 1)});
    c.ChannelEnabled[4] = 1;
    c.ChannelThreshold[4] = 35;
    c.ChannelEnabled[5] = 0;
    c.ChannelThreshold[5] = 99;
    c.ChannelEnabled[3] = 1;
    c.ChannelThreshold[3] = 77;
    // Enabled where the template has no enable define: nothing may be written.
    for (int n = 20; n < 32; ++n) {
        // The TK20 threshold line must still read 20 afterwards, not 520.
        c.ChannelEnabled[size_t(n)] = 1;
        c.ChannelThreshold[size_t(n)] = 500 + n;
    }
    return c;
}

} // namespace

TEST(ExportConfigHeader, PatchesChannelsAndOptionsAndNothingElse)
{
    const ConfigHeaderExport out = ExportConfigHeader(kTemplate, typicalChip());
    // Channel 1 was not set above, and the expected text shows EnTk1 written as 0. SPEED's three
    // spaces and RESERVED's trailing comment show that only the number is replaced.
    EXPECT_EQ(out.text,
              "/* 模板 */\n"
              "#define EnTk0 0\n#define TKLib_TK0_F_THRESHOLD  10\n"
              "#define EnTk1 0\n#define TKLib_TK1_F_THRESHOLD  11\n" // disabled: threshold stays
              "#define EnTk2 0\n#define TKLib_TK2_F_THRESHOLD  12\n"
              "#define EnTk3 1\n"
              "#define EnTk4 1\n#define TKLib_TK4_F_THRESHOLD  35\n"
              "#define EnTk5 0\n#define TKLib_TK5_F_THRESHOLD  15\n"
              "#define TKLib_TK20_F_THRESHOLD 20\n"
              "#define TKLib_SPEED   120\n"
              "#define TKLib_MODE 1\n"
              "#define TKLib_RESERVED 9 /* keep */\n");
    // 120 lies within 0 to 255 and 1 is one of the choices, so nothing is reported.
    EXPECT_TRUE(out.issues.isEmpty());
}

TEST(ExportConfigHeader, ValuesAreTruncatedAndOddOnesReported)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        uint8_t type;
        double value;
        const char *written; // the define's number afterwards
        int issue;           // -1: none
    };
    // Numbers are truncated, not rounded: 120.9 becomes 120. A value outside the range, or one
    // that is not a choice, is still written but reported. A value that does not fit in 32 bits,
    // including NaN, is reported and the define keeps its 7.
    const Case cases[] = {
        {1, 120.9, "120", -1},
        {1, 300, "300", OptionValueIssue::OutOfRange},
        {1, -1, "-1", OptionValueIssue::OutOfRange},
        {0, 2, "2", -1},
        {0, 5, "5", OptionValueIssue::NoSuchChoice},
        {2, 9, "9", -1},                      // no input control: its value is written as it is
        {0, 4294967295.0, "4294967295", OptionValueIssue::NoSuchChoice}, // unsigned list values stay unsigned
        {1, 1e12, "7", OptionValueIssue::Beyond32Bits},
        {1, -3e9, "7", OptionValueIssue::Beyond32Bits},
        {1, nan, "7", OptionValueIssue::Beyond32Bits},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const ConfigHeaderExport out =
            ExportConfigHeader("#define TKLib_X\t7\n", chip({item("TKLib_Y", 1, 3), item("TKLib_X", c.type, c.value)}));
        EXPECT_EQ(out.text, QByteArray("#define TKLib_X\t") + c.written + "\n");
        if (c.issue < 0) {
            EXPECT_TRUE(out.issues.isEmpty());
        } else {
            ASSERT_EQ(out.issues.size(), 1);
            EXPECT_EQ(out.issues[0].kind, c.issue);
            EXPECT_EQ(out.issues[0].slot, 1);
            EXPECT_EQ(out.issues[0].saveCfg, "TKLib_X");
        }
    }
}

TEST(ExportConfigHeader, PatternsTheRegexLibraryRejectsAreSkipped)
{
    const QByteArray text = "#define " + QByteArray(40, 'a') + "!\n#define TKLib_OK 3\n";
    // Neither "[" nor "(a+)+b" may alter the forty-a line, and neither may stop the later TKLib_OK
    // from being patched to 4.
    const ConfigHeaderExport out =
        ExportConfigHeader(text, chip({item("(a+)+b", 1, 5), item("[", 1, 5), item("TKLib_OK", 1, 4)}));
    EXPECT_EQ(out.text, "#define " + QByteArray(40, 'a') + "!\n#define TKLib_OK 4\n");
}

TEST(ExportConfigHeader, SaveCfgBeyond79BytesIsNeverSearched)
{
    // "TK_" plus 76 bytes is 79 bytes long, and plus 77 is 80. Only the 79-byte name is patched;
    // the 80-byte define keeps its 1.
    const QByteArray at79 = "TK_" + QByteArray(76, 'A');
    const QByteArray at80 = "TK_" + QByteArray(77, 'A');
    const QByteArray text = "#define " + at79 + " 1\n#define " + at80 + " 1\n";
    const ConfigHeaderExport out = ExportConfigHeader(text, chip({item(at79, 1, 5), item(at80, 1, 5)}));
    EXPECT_EQ(out.text, "#define " + at79 + " 5\n#define " + at80 + " 1\n");
}

TEST(FindFileIgnoringCase, ExactNameFirstThenAnyCase)
{
    QTemporaryDir dir;
    WriteFile(dir, "qzka_touch_lib_cfg.h", "lower");
    WriteFile(dir, "QZKB_TOUCH_LIB_CFG.H", "exact");
    WriteFile(dir, "qzkb_touch_lib_cfg.h", "other");
    // The folder's name differs from the request only in case, yet the call returns the requested
    // spelling. So a folder is not taken as a match.
    QDir().mkpath(dir.filePath("QZKC_TOUCH_LIB_CFG.H.d"));
    EXPECT_EQ(FindFileIgnoringCase(dir.path(), "QZKA_TOUCH_LIB_CFG.H"), dir.filePath("qzka_touch_lib_cfg.h"));
    // Both spellings of QZKB exist on disk; the exact one wins.
    EXPECT_EQ(FindFileIgnoringCase(dir.path(), "QZKB_TOUCH_LIB_CFG.H"), dir.filePath("QZKB_TOUCH_LIB_CFG.H"));
    EXPECT_EQ(FindFileIgnoringCase(dir.path(), "QZKC_TOUCH_LIB_CFG.H.D"), dir.filePath("QZKC_TOUCH_LIB_CFG.H.D"));
    // When nothing is found, even in a missing folder, the folder is joined with the requested
    // name.
    EXPECT_EQ(FindFileIgnoringCase(dir.path() + "/none", "X.H"), dir.path() + "/none/X.H");
}

class ExportFile : public ::testing::Test
{
protected:
    QString data(const QString &name) const { return m_dir.filePath("Data/" + name); }
    ConfigHeaderFileExport run(const QString &target, const QString &chipName = "QZKA", bool useC = true)
    {
        // m_dir acts as the program folder, so templates are looked up in its Data subfolder. useC
        // chooses between the .H and .INC templates, as the failure tests show.
        return ExportConfigHeaderFile(m_dir.path(), chipName, typicalChip(), useC, false, false, target);
    }
    QTemporaryDir m_dir;
};

TEST_F(ExportFile, WritesCrLfFromAnLfTemplateAndLeavesTheTemplateAlone)
{
    const QByteArray templateBytes = kTemplate;
    WriteFile(m_dir, "Data/qzka_touch_lib_cfg.h", templateBytes); // stored in lower case
    const QString target = m_dir.filePath("project/QZKA_TOUCH_LIB_CFG.H");
    QDir().mkpath(m_dir.filePath("project"));
    WriteFile(m_dir, "project/QZKA_TOUCH_LIB_CFG.H", "an older export, replaced whole");

    const ConfigHeaderFileExport out = run(target);
    EXPECT_EQ(out.outcome, ConfigHeaderFileExport::Written);
    EXPECT_EQ(out.templatePath, data("qzka_touch_lib_cfg.h"));
    QByteArray expected = ExportConfigHeader(templateBytes, typicalChip()).text;
    // The file export writes CR LF, so the expected bytes are the in-memory result with each LF
    // widened.
    expected.replace("\n", "\r\n");
    EXPECT_EQ(ReadFile(target), expected);
    EXPECT_EQ(ReadFile(data("qzka_touch_lib_cfg.h")), templateBytes);

    // A CR LF template gives the same file.
    QByteArray crlf = templateBytes;
    // A template that already has CR LF must give the same bytes, so line ends are normalised, not
    // doubled.
    crlf.replace("\n", "\r\n");
    WriteFile(m_dir, "Data/qzka_touch_lib_cfg.h", crlf);
    EXPECT_EQ(run(target).outcome, ConfigHeaderFileExport::Written);
    EXPECT_EQ(ReadFile(target), expected);
}

TEST_F(ExportFile, FailuresWriteNothingAndKeepWhatWasThere)
{
    WriteFile(m_dir, "Data/QZKA_TOUCH_LIB_CFG.H", kTemplate);
    QDir().mkpath(m_dir.filePath("Data/QZKA_TOUCH_LIB_CFG.INC")); // a folder, not a template
    const QString target = WriteFile(m_dir, "out/keep.h", "earlier");

    // No template of that name, or one that cannot be read.
    EXPECT_EQ(run(target, "QZKB").outcome, ConfigHeaderFileExport::TemplateMissing);
    // With useC false the .INC name is looked up, and it is a folder here, which counts as
    // missing.
    EXPECT_EQ(run(target, "QZKA", false).outcome, ConfigHeaderFileExport::TemplateMissing);
    EXPECT_EQ(ReadFile(target), "earlier");

    // A target that cannot be created: its folder is missing, or it is a folder.
    EXPECT_EQ(run(m_dir.filePath("missing/x.h")).outcome, ConfigHeaderFileExport::TargetNotWritable);
    // A missing target folder is not created.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("missing")));
    EXPECT_EQ(run(m_dir.filePath("out")).outcome, ConfigHeaderFileExport::TargetNotWritable);

    // A read-only target stays as it was (only tested where permissions bind).
    QFile::setPermissions(target, QFileDevice::ReadOwner);
    // The read-only case runs only if the permissions actually stop writing, as they may not for a
    // privileged user.
    if (!QFileInfo(target).isWritable()) {
        EXPECT_EQ(run(target).outcome, ConfigHeaderFileExport::TargetNotWritable);
        EXPECT_EQ(ReadFile(target), "earlier");
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QDir(m_dir.filePath("out")).entryList(QDir::Files), QStringList{"keep.h"}); // no temporary left
}

TEST_F(ExportFile, TheTemplateItselfAsTargetIsPatchedInPlace)
{
    const QString path = WriteFile(m_dir, "Data/QZKA_TOUCH_LIB_CFG.H", kTemplate);
    EXPECT_EQ(run(path).outcome, ConfigHeaderFileExport::Written);
    QByteArray expected = ExportConfigHeader(kTemplate, typicalChip()).text;
    // The template is read before the target is written, so patching it in place gives the normal
    // result.
    EXPECT_EQ(ReadFile(path), expected.replace("\n", "\r\n"));
}

TEST(ExportHeaderName, KeepsTheExtensionWhenNoVariantIsChosen)
{
    // These four calls fix how the chip name, the number and the three flags map to file names.
    EXPECT_EQ(ExportHeaderName("QZK1", 0, false, false, true), "QZK1_TOUCH_LIB_CFG.H");
    EXPECT_EQ(ExportHeaderName("QZK1", 1, false, true, false), "QZK1_TOUCH_M1_LIB_CFG.INC");
    EXPECT_EQ(ExportHeaderName("QZK1", 1, false, false, true), "QZK1.H");
    EXPECT_EQ(ExportHeaderName("QZK1", 2, true, false, false), "QZK1.INC");
}

// Before an export replaces a header it compares: the same values are
// replaced unasked; other values, or another chip's channels, only when the
// caller says yes, the file untouched otherwise.
TEST_F(ExportFile, AnExistingHeaderIsReplacedUnaskedOnlyWhenNothingWouldChange)
{
    WriteFile(m_dir, "Data/QZKA_TOUCH_LIB_CFG.H", kTemplate);
    QDir().mkpath(m_dir.filePath("project"));
    const QString target = m_dir.filePath("project/QZKA_TOUCH_LIB_CFG.H");
    // The existing file is compared against the CR LF text that an export would write.
    const QByteArray exported = ToCrLfLineEnds(ExportConfigHeader(kTemplate, typicalChip()).text);
    QByteArray tuned = exported;
    tuned.replace("TKLib_TK4_F_THRESHOLD  35", "TKLib_TK4_F_THRESHOLD  36");
    tuned.replace("TKLib_SPEED   120", "TKLib_SPEED   100");
    // This header declares only three enable defines, so the chip's channels TK0 to TK5 do not
    // match and it is reported as another chip's.
    const QByteArray fewer = "#define EnTk0 0\n#define EnTk1 1\n#define EnTk2 0\n";
    struct Case
    {
        const char *name;
        QByteArray existing;
        ExistingHeaderCheck::Outcome asked; // Same: not asked
        QVector<HeaderDifference> differences;
        QString reason;
    };
    const Case cases[] = {
        {"the same values", exported, ExistingHeaderCheck::Same, {}, {}},
        {"tuned values",
         tuned,
         ExistingHeaderCheck::Differs,
         {{"TK4 阈值", "36", "35"}, {"TKLib_SPEED（TKLib_SPEED）", "100", "120"}},
         {}},
        {"other channels", fewer, ExistingHeaderCheck::NotThisChip, {},
         "它的通道（TK0、TK1、TK2）与芯片 QZKA 的通道（TK0、TK1、TK2、TK3、TK4、TK5）不同"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool answer : {false, true}) {
            // The existing file is written again before each answer, so a replacement made by the
            // true answer cannot carry over.
            WriteFile(m_dir, "project/QZKA_TOUCH_LIB_CFG.H", c.existing);
            QList<ExistingHeaderCheck> asked;
            const ConfigHeaderFileExport out =
                ExportConfigHeaderFile(m_dir.path(), "QZKA", typicalChip(), true, false, false, target,
                                       [&](const ExistingHeaderCheck &check) {
                                           asked << check;
                                           return answer;
                                       });
            // Identical values must never reach the callback, and the file is rewritten.
            if (c.asked == ExistingHeaderCheck::Same) {
                EXPECT_TRUE(asked.isEmpty());
                EXPECT_EQ(out.outcome, ConfigHeaderFileExport::Written);
                EXPECT_EQ(ReadFile(target), exported);
                continue;
            }
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked[0].outcome, c.asked);
            EXPECT_EQ(asked[0].differences, c.differences);
            EXPECT_EQ(asked[0].reason, c.reason);
            // A false answer leaves the bytes as they were and gives TargetKept.
            EXPECT_EQ(out.outcome, answer ? ConfigHeaderFileExport::Written : ConfigHeaderFileExport::TargetKept);
            EXPECT_EQ(ReadFile(target), answer ? exported : c.existing);
        }
    }
}
