// kelvra-cli export: the header the configuration page's export writes for
// the same choices, and refusals of values the page would not take.

#include "RunCli.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"

#include "chipconfig/ChipTable.h"
#include "chipconfig/ExportConfigHeader.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "chipconfig/ReadConfigHeader.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The chip headers live under the bundled program folder's Data. Every export here passes it with
// --data, so the command-line exports and the direct calls below read the same templates.
QString BundledData()
{
    return BundledProgramFolder() + QStringLiteral("/Data");
}

} // namespace

TEST(CliExport, WritesWhatThePagesExportWritesForTheSameChoices)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("mine.h");
    // The scan frequency is given as a choice's text ("2MHz"), while the reference below stores 1
    // for it. The byte comparison therefore only passes if the command maps that text to the same
    // value the page's choice holds.
    const CliRun run = RunCli({"export", "qzk3432", "--data", BundledData(), "--channel", "4=35", "--disable", "8",
                               "--set", "TKLib_SAMPLE_PERIOD=20", "--set", "TKLib_SCAN_FREQ=2MHz", "-o", out});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();

    // The page after loading the chip's C/M1 header and making the same changes.
    ChipTable table;
    // Chip definitions are loaded from the program folder itself. The header template is read from
    // its Data subfolder.
    ASSERT_TRUE(LoadChipDefinitions(BundledProgramFolder(), table));
    ChipDefinition chip = table.lookup("QZK3432");
    QString header;
    ASSERT_TRUE(ReadConfigHeaderFile(BundledData() + "/QZK3432_TOUCH_M1_LIB_CFG.H", &header));
    // The header's values become each item's current value. The loop then copies them to
    // ExportValue, except for the two options the command set, so only the command's changes
    // differ from the template.
    ReadConfigHeader(header, chip);
    for (ConfigWord &word : chip.ConfigWords)
        for (ConfigItem &item : word.Items)
            item.ExportValue = item.SaveCfg == u"TKLib_SAMPLE_PERIOD" ? 20
                               : item.SaveCfg == u"TKLib_SCAN_FREQ"    ? 1
                                                                       : item.CurrentValue;
    // Channel 4 is enabled with threshold 35 to match "--channel 4=35". Channel 8 is only
    // disabled, and its threshold is left as the template has it.
    chip.ChannelEnabled[4] = 1;
    chip.ChannelThreshold[4] = 35;
    chip.ChannelEnabled[8] = 0;
    const QString expected = dir.filePath("page.h");
    // The reference must actually be written, or the comparison below would compare against a
    // missing file.
    ASSERT_EQ(ExportConfigHeaderFile(BundledProgramFolder(), "QZK3432", chip, true, false, true, expected).outcome,
              ConfigHeaderFileExport::Written);

    const QByteArray written = ReadFile(out);
    // Equal bytes are the real check. The lines below pin single values, with their CRLF line
    // ends, so a mismatch can be traced to one setting.
    EXPECT_EQ(written, ReadFile(expected));
    EXPECT_TRUE(written.contains("#define EnTk4   1\r\n"));
    EXPECT_TRUE(written.contains("#define TKLib_TK4_F_THRESHOLD  35\r\n"));
    EXPECT_TRUE(written.contains("#define EnTk8   0\r\n"));
    EXPECT_TRUE(written.contains("#define TKLib_TK8_F_THRESHOLD  420\r\n")) << "a disabled channel keeps its threshold";
    // The trailing space ends the match after the value 1, so what follows it on that line is not
    // pinned.
    EXPECT_TRUE(written.contains("#define TKLib_SCAN_FREQ       1 "));
}

// Refused values: a message naming what is wrong, exit 1, and the target
// left as it was (an old file that is no header is refused for that first,
// so --force). Bad usage: exit 2.
TEST(CliExport, RefusesWhatThePageWouldNotTake)
{
    QTemporaryDir dir;
    // Every case below runs with --force against this file. The check after the loop shows that a
    // refusal still leaves "old" in place.
    const QString target = WriteFile(dir, "target.h", "old");
    struct Case
    {
        QStringList args;
        int exitCode;
        QString errFragment;
    };
    // Exit 1 means the values or chip were refused; exit 2 means the arguments were malformed.
    // TKLib_CLK_TRIM exists in the header but cannot be set, channel 30 is past what this header
    // offers, and QZK1208 only has asm headers, so asking for c fails.
    const Case cases[] = {
        {{"QZK3432", "--channel", "4=5000"}, 1, "TK4 的阈值 5000 超出芯片允许的范围 0 到 4095，请修改后再导出。"},
        {{"QZK3432", "--channel", "30=50"}, 1, "TK30 is not offered by this header"},
        {{"QZK3432", "--set", "TKLib_SAMPLE_PERIOD=121"}, 1, "TKLib_SAMPLE_PERIOD: 121 is outside its range; allowed: 2 to 120"},
        {{"QZK3432", "--set", "TKLib_SCAN_FREQ=5"}, 1, "TKLib_SCAN_FREQ: 5 is outside its range; allowed: one of 0 (1MHz)"},
        {{"QZK3432", "--set", "TKLib_SCAN_FREQ=3GHz"}, 1, "TKLib_SCAN_FREQ: 3GHz is no number and no choice"},
        {{"QZK3432", "--set", "TKLib_CLK_TRIM=1"}, 1, "TKLib_CLK_TRIM has no input on the page"},
        {{"QZK3432", "--set", "TKLib_NOPE=1"}, 1, "chip QZK3432 has no option TKLib_NOPE"},
        {{"QZK3432", "--variant", "m0"}, 1, "chip QZK3432 has no m0 header; it offers: c m1, asm m1"},
        {{"QZK1208", "--lang", "c"}, 1, "chip QZK1208 has no c header; it offers: asm m0, asm m1"},
        {{"NOSUCH"}, 1, "no chip NOSUCH"},
        {{"QZK3432", "--channel", "4"}, 2, "--channel wants N=THRESHOLD"},
        {{"QZK3432", "--disable", "32"}, 2, "--disable wants a channel from 0 to 31"},
        {{"QZK3432", "--lang", "rust"}, 2, "--lang wants c or asm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // The case's arguments follow the fixed ones, so the chip name comes after "-o target".
        const CliRun run = RunCli(QStringList{"export", "--data", BundledData(), "--force", "-o", target} + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << Shown(run).toStdString();
        EXPECT_TRUE(run.err.contains(c.errFragment)) << run.err.toStdString();
    }
    // Without -o there is nowhere to write, which counts as usage (exit 2) rather than a refused
    // value.
    const CliRun noOutput = RunCli({"export", "QZK3432", "--data", BundledData()});
    EXPECT_EQ(noOutput.exitCode, 2);
    EXPECT_TRUE(noOutput.err.contains("-o FILE is required"));
    EXPECT_EQ(ReadFile(target), QByteArray("old"));
}

// An export over a header that holds tuned values: refused, naming every value
// that would change, until --force; the file stays byte for byte meanwhile.
TEST(CliExport, AnExistingHeaderWithOtherValuesIsNotRevertedWithoutForce)
{
    QTemporaryDir dir;
    // The target carries this chip's own M1 header name, so an existing file there is compared
    // value by value. A file named for another chip is refused instead, as the next test shows.
    const QString target = dir.filePath("QZK3432_TOUCH_M1_LIB_CFG.H");
    const QStringList base{"export", "QZK3432", "--data", BundledData(), "-o", target};
    // There is no file yet, so this first export writes without asking.
    const CliRun tuned = RunCli(base + QStringList{"--channel", "4=35", "--set", "TKLib_SAMPLE_PERIOD=20"});
    ASSERT_EQ(tuned.exitCode, 0) << Shown(tuned).toStdString();
    const QByteArray tunedBytes = ReadFile(target);

    // The same values again: nothing would change, so nothing is asked.
    const CliRun again = RunCli(base + QStringList{"--channel", "4=35", "--set", "TKLib_SAMPLE_PERIOD=20"});
    EXPECT_EQ(again.exitCode, 0) << Shown(again).toStdString();
    EXPECT_EQ(ReadFile(target), tunedBytes);

    // The template's values would revert three of them.
    const CliRun revert = RunCli(base);
    // The template's values are enable 0, threshold 250 and sample period 16. Against the tuned 1,
    // 35 and 20, that makes three differences, each listed with the file's value first.
    EXPECT_EQ(revert.exitCode, 1) << Shown(revert).toStdString();
    EXPECT_EQ(revert.ErrLines(),
              QStringList({target + ": " + target + " 已存在，其中有 3 个数值与将要导出的不同：",
                           "  TK4 使能：文件中 1，导出 0", "  TK4 阈值：文件中 35，导出 250",
                           "  采样周期(ms)（TKLib_SAMPLE_PERIOD）：文件中 20，导出 16", "Not written; --force replaces it."}))
        << revert.err.toStdString();
    // Nothing goes to stdout, so nothing claims a write happened.
    EXPECT_TRUE(revert.out.isEmpty());
    EXPECT_EQ(ReadFile(target), tunedBytes);

    // Forced output must equal a plain template export into a new file, so no tuned value survives
    // the overwrite.
    const CliRun forced = RunCli(base + QStringList{"--force"});
    EXPECT_EQ(forced.exitCode, 0) << Shown(forced).toStdString();
    const QString fresh = dir.filePath("fresh.h");
    ASSERT_EQ(RunCli({"export", "QZK3432", "--data", BundledData(), "-o", fresh}).exitCode, 0);
    EXPECT_EQ(ReadFile(target), ReadFile(fresh));
}

// What cannot be compared is said instead: another chip's header, a file
// that holds no header, and what is no file to read (a pipe, a device, over
// 16 MiB, unreadable); nothing is written.
TEST(CliExport, ATargetThatCannotBeComparedIsSaidAndKept)
{
    QTemporaryDir dir;
    // A successful export under QZK1208's file name makes a genuine header of another chip.
    const QString other = dir.filePath("QZK1208_TOUCH_LIB_CFG.INC");
    ASSERT_EQ(RunCli({"export", "QZK1208", "--data", BundledData(), "-o", other}).exitCode, 0);
    const QByteArray otherBytes = ReadFile(other);
    // Text with no EnTk definitions is not recognised as a touch-library header.
    const QString notes = WriteFile(dir, "notes.h", "/* my notes */\n");
    struct Case
    {
        QString target;
        QString said;
    };
    const Case cases[] = {
        {other, other + " 已存在，但不是这个芯片的配置文件：它的文件名属于芯片 QZK1208。"},
        {notes, notes + " 已存在，但不是这个芯片的配置文件：其中没有通道使能的定义（EnTk），不是触摸库配置文件。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const CliRun run = RunCli({"export", "QZK3432", "--data", BundledData(), "-o", c.target});
        EXPECT_EQ(run.exitCode, 1) << Shown(run).toStdString();
        // Without --force both files are refused with exactly these two lines.
        EXPECT_EQ(run.ErrLines(), QStringList({c.target + ": " + c.said, "Not written; --force replaces it."}));
    }
    EXPECT_EQ(ReadFile(other), otherBytes);
    EXPECT_EQ(ReadFile(notes), "/* my notes */\n");

    for (const HostileCase &c : HostileCases()) {
        SCOPED_TRACE(c.name);
        // Each kind of file gets its own folder and carries this chip's header name. That way the
        // name check passes, and the refusal has to come from what the file is.
        const QString target = dir.filePath(QStringLiteral("hostile/%1/QZK3432_TOUCH_M1_LIB_CFG.H").arg(int(c.kind)));
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(MakeHostile(c.kind, target, "#define EnTk4 1\n"));
        const QFileInfo before(target);
        const CliRun run =
            RunCli({"export", "QZK3432", "--data", BundledData(), "-o", target}, 60000, DropFileOverrideForChild);
        EXPECT_EQ(run.exitCode, 1) << Shown(run).toStdString();
        EXPECT_TRUE(run.err.contains(target) && run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("未导出，文件保持原样。")) << run.err.toStdString();
        // A pipe or device cannot be read back for its content. Type, size and modification time
        // are compared instead, to show nothing was touched.
        const QFileInfo after(target);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
    }
}
