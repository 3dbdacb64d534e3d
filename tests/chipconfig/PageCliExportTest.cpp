// The configuration page's export (the real page, offscreen) and kelvra-cli
// export write the same bytes for the same choices, and refuse the same
// thresholds with the same text, on generated chips and templates; and the
// page's export of the cases that once went wrong.

#include "ConfigPageFixture.h"
#include "chipconfig/FindFileIgnoringCase.h"
#include "cli/RunCli.h"
#include "platform/FileDialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <random>

namespace {

// The page answers its file dialogs from a queue.
class PageExport : public ConfigPage
{
protected:
    void SetUp() override
    {
        ConfigPage::SetUp();
        SetFileDialogHandlerForTesting([this](const FileDialogRequest &) {
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
    }
    void TearDown() override
    {
        SetFileDialogHandlerForTesting({});
        ConfigPage::TearDown();
    }

    QByteArray exportPage(const QString &name)
    {
        const QString target = m_dir->filePath("page_" + name + ".inc");
        m_answers << target;
        m_page->Item<QPushButton>(Page::IDC_EXPORT)->click();
        m_answers.clear(); // a refusal comes before the file dialog
        return QFileInfo::exists(target) ? ReadFile(target) : QByteArray();
    }

    QStringList m_answers;
};

// A chip with a C header and an assembler include of the same text: channels
// with enable digits 0, 1, 2 and 9, options of every kind with values on and
// off their lists, beyond 2^31 - 1 and beyond 32 bits, some options past the
// page's last slot and some without a define.
struct GeneratedChip
{
    QByteArray cfg;
    QByteArray header;
};

GeneratedChip generateChip(std::mt19937 &rng)
{
    const auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const char *const bigValues[] = {"2147483647", "2147483648", "3000000000", "4294967295", "99999999999"};
    GeneratedChip chip;
    QByteArray &h = chip.header;
    h = "/* generated */\n";
    const int channels = 1 + pick(32);
    for (int n = 0; n < channels; ++n) {
        const int digit = QList<int>{0, 1, 2, 9}[pick(4)];
        h += "#define EnTk" + QByteArray::number(n) + QByteArray(1 + pick(3), ' ') + QByteArray::number(digit) + "\n";
        // Now and then outside the chip's 1 to 255, or missing (read as 0):
        // on an enabled channel both refuse the export.
        const int kind = pick(24);
        if (kind != 0)
            h += "#define TKLib_TK" + QByteArray::number(n) + "_F_THRESHOLD "
                 + QByteArray::number(kind == 1 ? 256 + pick(5000) : 1 + pick(255)) + "\n";
    }
    const int options = 1 + pick(26);
    QByteArray items;
    for (int i = 0; i < options; ++i) {
        const int kind = pick(3);
        const QByteArray saveCfg = "OPT_" + QByteArray::number(i);
        items += "[General_Cfg0_Item" + QByteArray::number(i) + "]\nName=option " + QByteArray::number(i)
                 + "\nItemType=" + QByteArray::number(kind) + "\nSaveCfg=" + saveCfg + "\n";
        QByteArray value = QByteArray::number(pick(10));
        if (kind == 0) {
            const int count = pick(6); // none too
            QList<QByteArray> values;
            for (int k = 0; k < count; ++k) {
                values << (pick(5) == 0 ? QByteArray(bigValues[pick(4)]) : QByteArray::number(pick(12)));
                items += "Item" + QByteArray::number(k) + "_Name=c" + QByteArray::number(k) + "\nItem"
                         + QByteArray::number(k) + "_Val=" + values.last() + "\n";
            }
            items += "ItemCount=" + QByteArray::number(count) + "\n";
            if (!values.isEmpty() && pick(2) == 0)
                value = values[pick(int(values.size()))];
            else
                value = QByteArray::number(50 + pick(50)); // off the list
        } else if (kind == 1) {
            items += "ItemMin=0\nItemMax=" + QByteArray(pick(2) ? "255" : "4294967295") + "\n";
            if (pick(2) == 0)
                value = bigValues[pick(5)];
        }
        if (pick(8) != 0)
            h += "#define " + saveCfg + QByteArray(1 + pick(4), ' ') + value + " // option\n";
    }
    chip.cfg = "[General]\nChipID=1\nHaveC=0\nHaveMulLib=0\nThreshold_Min=1\nThreshold_Max=255\n"
               "[General_Cfg]\nGeneral_CfgWord=1\nGeneral_CfgItem0=" + QByteArray::number(options) + "\n" + items;
    return chip;
}

// Three list choices whose values are not their positions.
const QByteArray kSpacedList =
    "[General_Cfg]\nGeneral_CfgWord=1\nGeneral_CfgItem0=1\n"
    "[General_Cfg0_Item0]\nName=spaced\nItemType=0\nSaveCfg=OPT_SPACED\nItemCount=3\n"
    "Item0_Name=a\nItem0_Val=0\nItem1_Name=b\nItem1_Val=4\nItem2_Name=c\nItem2_Val=7\n";

} // namespace

TEST_F(PageExport, PageAndCommandLineWriteTheSameBytesOnGeneratedChips)
{
    std::mt19937 rng(20261216);
    constexpr int kChips = 20;
    for (int c = 0; c < kChips; ++c) {
        const GeneratedChip chip = generateChip(rng);
        const QString name = QStringLiteral("GEN%1").arg(c);
        addChip(name, chip.cfg);
        addHeader(name + "_TOUCH_LIB_CFG.INC", chip.header);
    }
    int refusals = 0, exports = 0;
    open();
    for (int c = 0; c < kChips; ++c) {
        const QString name = QStringLiteral("GEN%1").arg(c);
        SCOPED_TRACE(name.toStdString());
        selectChip(name);
        ASSERT_TRUE(takeMessages().isEmpty());
        const QByteArray page = exportPage(name);
        const QStringList said = takeMessages(); // where it wrote, or why it refused

        const QString out = m_dir->filePath("cli_" + name + ".inc");
        const CliRun run = RunCli({"export", name, "--data", m_dir->filePath("Data"), "-o", out});
        ASSERT_EQ(said.size(), 1);
        if (page.isEmpty()) {
            ++refusals;
            EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(said[0])) << said[0].toStdString() << "\n" << run.err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out));
        } else {
            ++exports;
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(ReadFile(out), page);
        }
    }
    // Both paths taken.
    EXPECT_GT(refusals, 0);
    EXPECT_GT(exports, 0);
}

// Thresholds the chip does not take, on an enabled channel, whether from the
// template (outside the range, or missing and so 0) or typed on the page /
// given with --channel: the page and kelvra-cli refuse with the same text and
// write nothing. A disabled channel's threshold is not checked.
TEST_F(PageExport, PageAndCommandLineRefuseTheSameThresholds)
{
    struct Case
    {
        const char *name;
        QByteArray header;  // TK0 .. TK2
        int typedChannel;   // -1: nothing typed
        const char *typed;
        QString refusal;    // empty: both write the same file
    };
    const QByteArray lines = "#define EnTk0 1\n#define TKLib_TK0_F_THRESHOLD 40\n"
                             "#define EnTk1 0\n#define TKLib_TK1_F_THRESHOLD 4000\n";
    const Case cases[] = {
        {"template above the range", lines + "#define EnTk2 1\n#define TKLib_TK2_F_THRESHOLD 300\n", -1, "",
         "TK2 的阈值 300 超出芯片允许的范围 10 到 255，请修改后再导出。"},
        {"template below the range", lines + "#define EnTk2 1\n#define TKLib_TK2_F_THRESHOLD 9\n", -1, "",
         "TK2 的阈值 9 超出芯片允许的范围 10 到 255，请修改后再导出。"},
        {"template threshold missing", lines + "#define EnTk2 1\n", -1, "",
         "TK2 的阈值 0 超出芯片允许的范围 10 到 255，请修改后再导出。"},
        {"typed above the range", lines + "#define EnTk2 1\n#define TKLib_TK2_F_THRESHOLD 50\n", 0, "256",
         "TK0 的阈值 256 超出芯片允许的范围 10 到 255，请修改后再导出。"},
        {"only a disabled channel outside", lines + "#define EnTk2 1\n#define TKLib_TK2_F_THRESHOLD 255\n", 0, "10",
         QString()},
    };
    const QByteArray cfg = "[General]\nChipID=1\nHaveC=0\nHaveMulLib=0\nThreshold_Min=10\nThreshold_Max=255\n";
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString name = QStringLiteral("REF%1").arg(i);
        addChip(name, cfg);
        addHeader(name + "_TOUCH_LIB_CFG.INC", cases[i].header);
    }
    Page &page = open();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("REF%1").arg(i);
        selectChip(name);
        ASSERT_TRUE(takeMessages().isEmpty());
        QStringList cli{"export", name, "--data", m_dir->filePath("Data")};
        if (c.typedChannel >= 0) {
            page.ThresholdEdit(c.typedChannel)->setText(c.typed);
            page.OnThresholdKillFocus(c.typedChannel);
            cli << "--channel" << QStringLiteral("%1=%2").arg(c.typedChannel).arg(c.typed);
        }
        const QByteArray written = exportPage(name);
        const QString out = m_dir->filePath("cli_" + name + ".inc");
        const CliRun run = RunCli(cli + QStringList{"-o", out});
        if (c.refusal.isEmpty()) {
            takeMessages();
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_FALSE(written.isEmpty());
            EXPECT_EQ(ReadFile(out), written);
            continue;
        }
        EXPECT_EQ(takeMessages(), QStringList{c.refusal});
        EXPECT_TRUE(written.isEmpty());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.ErrLines(), QStringList{FindFileIgnoringCase(m_dir->filePath("Data"), name + "_TOUCH_LIB_CFG.INC")
                                              + ": " + c.refusal});
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST_F(PageExport, EnableDigitOtherThanZeroIsExportedEnabledWithItsThreshold)
{
    addChip("QZK1", chipCfg(0));
    addHeader("QZK1_TOUCH_LIB_CFG.INC", "#define EnTk0 2\n#define TKLib_TK0_F_THRESHOLD 77\n"
                                        "#define EnTk1 0\n#define TKLib_TK1_F_THRESHOLD 66\n");
    Page &page = open();
    selectChip("QZK1");
    EXPECT_TRUE(page.ChannelBox(0)->isChecked());
    EXPECT_EQ(page.ThresholdEdit(0)->text(), "77");
    EXPECT_EQ(exportPage("QZK1"), "#define EnTk0 1\r\n#define TKLib_TK0_F_THRESHOLD 77\r\n"
                                  "#define EnTk1 0\r\n#define TKLib_TK1_F_THRESHOLD 66\r\n");
}

TEST_F(PageExport, ListOptionExportsTheChosenEntrysValueNotItsPosition)
{
    addChip("QZK1", chipCfg(0, 0, 0, 0, kSpacedList));
    addHeader("QZK1_TOUCH_LIB_CFG.INC", "#define EnTk0 1\n#define TKLib_TK0_F_THRESHOLD 5\n#define OPT_SPACED 0\n");
    Page &page = open();
    selectChip("QZK1");
    page.SlotList(0)->setCurrentIndex(1);
    EXPECT_TRUE(exportPage("QZK1").contains("#define OPT_SPACED 4\r\n"));
}

TEST_F(PageExport, BundledFrequencyHoppingChoiceExportsItsValueSeven)
{
    for (const QString &name : QDir(BundledProgramFolder() + "/Data").entryList(QDir::Files))
        QFile::copy(BundledProgramFolder() + "/Data/" + name, m_dir->filePath("Data/" + name));
    Page &page = open();
    selectChip("QZK3432");
    ASSERT_TRUE(takeMessages().isEmpty());
    QComboBox *frequency = page.SlotList(0);
    ASSERT_EQ(frequency->itemText(5), "跳频");
    frequency->setCurrentIndex(5);
    const QByteArray written = exportPage("QZK3432");
    const int at = int(written.indexOf("#define TKLib_SCAN_FREQ"));
    ASSERT_GE(at, 0);
    const QByteArray line = written.mid(at, written.indexOf('\n', at) - at);
    EXPECT_TRUE(QByteArray(line).simplified().startsWith("#define TKLib_SCAN_FREQ 7")) << line.toStdString();
}
