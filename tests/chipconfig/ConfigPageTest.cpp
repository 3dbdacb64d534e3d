/*
 * Drives the chip configuration page through the ConfigPage fixture. Each test writes chip
 * definitions and headers, opens the page, then clicks, types or calls handlers and checks both
 * the widgets and the chip table record. The tests cover the dialog-unit layout and how the Have
 * flags pick the header file to load. They also cover the imported header path, the remembered
 * last chip, the option slots built from General_Cfg sections, threshold and channel editing,
 * tooltips, and malformed input. Each takeMessages call closes what it reads, so a check sees only
 * messages raised since the previous call.
 */
#include "ConfigPageFixture.h"
#include "chipconfig/CTouchKeyToolDlg.h"
#include "chipconfig/ChipTable.h"
#include "chipconfig/ImportedConfigPath.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "chipconfig/OptionHelpText.h"
#include "chipconfig/OptionToolTip.h"
#include "platform/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

TEST_F(ConfigPage, ControlsSitWhereTheLayoutSays)
{
    addChip("QZKA", chipCfg(1));
    addHeader("QZKA_TOUCH_LIB_CFG.H", headerText(4, 0b1, 50));
    Page &page = open();

    // MapDialogRect turns dialog units into pixels using the page's font, so every expected
    // geometry below is written in the same units as the layout.
    const QSize size = page.MapDialogRect(0, 0, 677, 438).size();
    EXPECT_EQ(page.size(), size);
    EXPECT_EQ(page.GetDlgItem(Page::IDC_PACKAGE_AREA)->geometry(), page.MapDialogRect(406, 143, 256, 256));
    EXPECT_EQ(page.GetDlgItem(Page::IDC_EXPORT)->geometry(), page.MapDialogRect(602, 413, 50, 15));
    EXPECT_EQ(page.Item<QPushButton>(Page::IDC_IMPORT)->text(), "导入参数配置");
    EXPECT_EQ(page.Item<QPushButton>(Page::IDC_EXPORT)->text(), "导出参数配置");
    EXPECT_EQ(page.Item<QCheckBox>(Page::IDC_USE_C)->text(), "使用C语言");
    EXPECT_EQ(page.Item<QCheckBox>(Page::IDC_INVERT)->text(), "反选");
    EXPECT_EQ(page.Item<QCheckBox>(Page::IDC_SELECT_ALL)->text(), "全选");
    EXPECT_EQ(page.GetDlgItem(Page::IDC_CHIP_LIST)->pos(), page.MapDialogRect(54, 19, 63, 85).topLeft());
    for (int n = 0; n < 32; ++n) {
        auto *box = page.Item<QCheckBox>(Page::IDC_CHANNEL_FIRST + n);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::number(n));
        // Channels sit in two rows of 16, 22 units apart. Channel 17 is at column 1 of the second
        // row: x 311 + 22 = 333, y 37.
        EXPECT_EQ(box->geometry(), page.MapDialogRect(311 + 22 * (n % 16), n < 16 ? 19 : 37, 20, 10));
        auto *edit = page.Item<QLineEdit>(Page::IDC_THRESHOLD_FIRST + n);
        ASSERT_NE(edit, nullptr);
    }
    // The threshold edits follow their own grid; the first, one middle and the last are sampled.
    EXPECT_EQ(page.GetDlgItem(Page::IDC_THRESHOLD_FIRST + 0)->geometry(), page.MapDialogRect(60, 170, 40, 14));
    EXPECT_EQ(page.GetDlgItem(Page::IDC_THRESHOLD_FIRST + 13)->geometry(), page.MapDialogRect(156, 320, 40, 14));
    EXPECT_EQ(page.GetDlgItem(Page::IDC_THRESHOLD_FIRST + 31)->geometry(), page.MapDialogRect(348, 379, 40, 14));

    // Option slots in pixels: column i mod 5, row i div 5.
    for (int i : {0, 7, 19}) {
        const int c = i % 5, r = i / 5;
        // Slots are placed in pixels, not dialog units. Slot 7 is column 2, row 1, so its label
        // sits at x 15 + 466 = 481, y 137.
        EXPECT_EQ(page.SlotLabel(i)->geometry(), QRect(15 + 233 * c, 102 + 35 * r, 98, 14));
        EXPECT_EQ(page.SlotList(i)->pos(), QPoint(120 + 233 * c, 99 + 35 * r));
        // The numeric box covers exactly the list's rectangle; the option type decides which of
        // the two is shown.
        EXPECT_EQ(page.SlotNumber(i)->geometry(), page.SlotList(i)->geometry());
        EXPECT_EQ(page.SlotList(i)->width(), 111);
        // Control ids come in blocks of 100 indexed by slot: labels from 2200, lists from 2300,
        // numeric boxes from 2400.
        EXPECT_EQ(CDialogEx::ControlId(page.SlotLabel(i)), 2200 + i);
        EXPECT_EQ(CDialogEx::ControlId(page.SlotList(i)), 2300 + i);
        EXPECT_EQ(CDialogEx::ControlId(page.SlotNumber(i)), 2400 + i);
        EXPECT_TRUE(page.SlotNumber(i)->isEditable());
        EXPECT_FALSE(page.SlotList(i)->isEditable());
    }
    // This chip has no General_Cfg section, so slot 19 stays hidden with its default caption.
    EXPECT_TRUE(page.SlotLabel(19)->isHidden());
    EXPECT_EQ(page.SlotLabel(19)->text(), "静态文本框");

    // Every caption fits its rectangle (smaller font where CJK glyphs would not).
    for (QAbstractButton *button : page.findChildren<QAbstractButton *>()) {
        if (button->text().isEmpty())
            continue;
        const QFontMetrics fm(button->font());
        int indicator = 0;
        // A check box or radio button shares its width with the indicator and its spacing, so
        // those are added to the text advance before comparing.
        if (qobject_cast<QCheckBox *>(button))
            indicator = button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
                        + button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        if (qobject_cast<QRadioButton *>(button))
            indicator = button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button)
                        + button->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
        EXPECT_LE(indicator + fm.horizontalAdvance(button->text()), button->width()) << button->text().toStdString();
    }
}

TEST_F(ConfigPage, ChipSelectionFollowsTheVariantTable)
{
    addChip("A0", chipCfg(1, 0));
    addHeader("A0_TOUCH_LIB_CFG.H", headerText(2, 0b1, 100));
    addChip("B11", chipCfg(1, 1, 1, 1));
    addHeader("B11_TOUCH_M0_LIB_CFG.H", headerText(2, 0b1, 110));
    addHeader("B11_TOUCH_M1_LIB_CFG.H", headerText(2, 0b1, 111));
    addChip("C10", chipCfg(0, 1, 1, 0));
    addHeader("C10_TOUCH_M0_LIB_CFG.INC", headerText(2, 0b1, 120));
    addChip("D01", chipCfg(1, 1, 0, 1));
    addHeader("D01_TOUCH_M1_LIB_CFG.H", headerText(2, 0b1, 131));
    addChip("E00", chipCfg(1, 1, 0, 0));
    addChip("F7", chipCfg(1, 7, 1, 1));
    addHeader("F7", headerText(2, 0b1, 170)); // the bare name is the header of an odd HaveMulLib

    Page &page = open();
    // Without a saved choice the page starts on A0, whose plain header exists, so no message
    // appears.
    EXPECT_EQ(page.ChipList()->currentText(), "A0");
    EXPECT_TRUE(takeMessages().isEmpty());

    // One row per chip pick: the expected visibility and check state of the M0 and M1 radios, the
    // state of the language box, and the TK0 threshold that should have loaded.
    struct Step
    {
        const char *chip;
        bool m0Shown, m0Checked, m1Shown, m1Checked;
        bool useCEnabled, useCChecked;
        int loadedMark; // threshold of TK0 shown, 0 when the header is missing
    };
    // Rows run in order, and each depends on the radio state the previous row left. D01 offers
    // only M1, so M1 becomes checked and its _TOUCH_M1_ file (mark 131) loads. C10 then shows and
    // checks only M0, while the hidden M1 stays checked as well.
    const Step steps[] = {
        {"B11", true, true, true, false, true, true, 110},
        {"D01", false, false, true, true, true, true, 131}, // after M0 was set: reads _TOUCH_M1_
        {"C10", true, true, false, true, false, false, 120}, // hidden M1 keeps its mark; M0 wins
        {"A0", false, true, false, true, true, true, 100},
        {"E00", false, true, false, true, true, true, 0}, // M0 kept and hidden: its file is missing
        {"F7", false, true, false, true, true, true, 170}, // radios untouched
        {"B11", true, true, true, false, true, true, 110},
    };
    for (const Step &s : steps) {
        selectChip(s.chip);
        const QStringList messages = takeMessages();
        SCOPED_TRACE(s.chip);
        EXPECT_EQ(!page.M0()->isHidden(), s.m0Shown);
        EXPECT_EQ(page.M0()->isChecked(), s.m0Checked);
        EXPECT_EQ(!page.M1()->isHidden(), s.m1Shown);
        EXPECT_EQ(page.M1()->isChecked(), s.m1Checked);
        EXPECT_EQ(page.UseC()->isEnabled(), s.useCEnabled);
        EXPECT_EQ(page.UseC()->isChecked(), s.useCChecked);
        // A zero mark means no header exists for that chip's combination, and the only message
        // must be the missing-header text.
        if (s.loadedMark) {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(page.ThresholdEdit(0)->text(), QString::number(s.loadedMark));
        } else {
            EXPECT_EQ(messages, QStringList{Page::kHeaderMissingText});
        }
    }
    // The package list follows the chip at once, even when its header is missing.
    selectChip("E00");
    takeMessages();
    // E00 defines no packages, so the list empties and has no current index.
    EXPECT_EQ(page.PackageList()->count(), 0);
    EXPECT_EQ(page.PackageList()->currentIndex(), -1);
}

TEST_F(ConfigPage, VariantRadiosReloadAndStayExclusive)
{
    addChip("B11", chipCfg(1, 1, 1, 1));
    addHeader("B11_TOUCH_M0_LIB_CFG.H", headerText(2, 0b1, 110));
    addHeader("B11_TOUCH_M1_LIB_CFG.H", headerText(2, 0b1, 111));
    Page &page = open();
    EXPECT_TRUE(page.M0()->isChecked());
    EXPECT_FALSE(page.M1()->isChecked());

    // Clicking M1 unchecks M0 and reloads from B11's M1 header, whose TK0 threshold is 111.
    QTest::mouseClick(page.M1(), Qt::LeftButton);
    EXPECT_TRUE(page.M1()->isChecked());
    EXPECT_FALSE(page.M0()->isChecked());
    EXPECT_EQ(page.ThresholdEdit(0)->text(), "111");
    QTest::mouseClick(page.M1(), Qt::LeftButton); // a second click keeps it checked
    EXPECT_TRUE(page.M1()->isChecked());

    // The new variant's header missing: message, radios stay as clicked.
    QFile::remove(m_dir->filePath("Data/B11_TOUCH_M0_LIB_CFG.H"));
    // With M0's file removed, the click still switches the radios, but the thresholds keep the M1
    // values because nothing reloads.
    QTest::mouseClick(page.M0(), Qt::LeftButton);
    EXPECT_EQ(takeMessages(), QStringList{Page::kHeaderMissingText});
    EXPECT_TRUE(page.M0()->isChecked());
    EXPECT_FALSE(page.M1()->isChecked());
    EXPECT_EQ(page.ThresholdEdit(0)->text(), "111");
}

TEST_F(ConfigPage, LanguageCheckboxLoadsTheOtherHeaderOrReverts)
{
    addChip("QZKC", chipCfg(1));
    addHeader("QZKC_TOUCH_LIB_CFG.H", headerText(2, 0b1, 90));
    Page &page = open();
    EXPECT_TRUE(page.UseC()->isChecked());

    // No ".INC": the box goes back to checked and nothing is reloaded.
    ChipDefinition changed = record();
    changed.ChannelThreshold[0] = 44;
    ChipTable::instance().store("QZKC", changed);
    // Unchecking asks for the .INC header, which does not exist yet.
    QTest::mouseClick(page.UseC(), Qt::LeftButton);
    EXPECT_EQ(takeMessages(), QStringList{Page::kHeaderMissingText});
    EXPECT_TRUE(page.UseC()->isChecked());
    EXPECT_EQ(record().ChannelThreshold[0], 44);

    // Once the .INC exists, unchecking succeeds and loads its mark of 91.
    addHeader("QZKC_TOUCH_LIB_CFG.INC", headerText(2, 0b1, 91));
    QTest::mouseClick(page.UseC(), Qt::LeftButton);
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_FALSE(page.UseC()->isChecked());
    EXPECT_EQ(page.ThresholdEdit(0)->text(), "91");

    // An imported path is ignored by the check: the chip's own file decides.
    ImportedConfigPath() = WriteFile(*m_dir, "elsewhere/QZKC_TOUCH_LIB_CFG.H", headerText(1, 1, 5));
    QFile::remove(m_dir->filePath("Data/QZKC_TOUCH_LIB_CFG.H"));
    // Rechecking needs the chip's own .H in Data, which was just removed. The box therefore stays
    // unchecked even though the imported file ends in .H.
    QTest::mouseClick(page.UseC(), Qt::LeftButton);
    EXPECT_EQ(takeMessages(), QStringList{Page::kHeaderMissingText});
    EXPECT_FALSE(page.UseC()->isChecked());
}

TEST_F(ConfigPage, ImportedHeaderDecidesTheLanguageUntilAChipIsSelected)
{
    addChip("QZKC", chipCfg(1, 1, 1, 1));
    addHeader("QZKC_TOUCH_M0_LIB_CFG.H", headerText(2, 0b1, 90));
    Page &page = open();

    // ".H" anywhere in the path counts before ".INC".
    ImportedConfigPath() = WriteFile(*m_dir, "proj.hx/QZKC_TOUCH_M0_LIB_CFG.INC", headerText(3, 0b111, 7));
    // LoadTouchLibConfig is called directly. With an imported path set, it reads that file, sets
    // the language box from the path, and disables the box and both radios.
    page.UseC()->setChecked(false);
    page.LoadTouchLibConfig();
    EXPECT_TRUE(page.UseC()->isChecked());
    EXPECT_FALSE(page.UseC()->isEnabled());
    EXPECT_FALSE(page.M0()->isEnabled());
    EXPECT_FALSE(page.M1()->isEnabled());
    EXPECT_EQ(page.ThresholdEdit(0)->text(), "7");
    // Mask 0b111 in the imported file enables three channels, so channel 2 shows checked although
    // the chip's own header offers only two.
    EXPECT_TRUE(page.ChannelBox(2)->isChecked());

    // When no directory name holds .H, the .INC path unchecks the language box.
    ImportedConfigPath() = WriteFile(*m_dir, "proj/QZKC_TOUCH_M0_LIB_CFG.INC", headerText(3, 0b1, 8));
    page.LoadTouchLibConfig();
    EXPECT_FALSE(page.UseC()->isChecked());
    EXPECT_EQ(page.ThresholdEdit(0)->text(), "8");

    selectChip("QZKC"); // the same chip: back to its own header
    // Selecting a chip clears the imported path, re-enables the controls and reloads the M0 header
    // from Data.
    EXPECT_TRUE(ImportedConfigPath().isEmpty());
    EXPECT_TRUE(page.UseC()->isEnabled());
    EXPECT_TRUE(page.UseC()->isChecked());
    EXPECT_TRUE(page.M0()->isEnabled());
    EXPECT_EQ(page.ThresholdEdit(0)->text(), "90");
}

TEST_F(ConfigPage, LastSelectedChipIsReadAtStartAndWrittenOnClose)
{
    struct Case { QStringList chips; QByteArray saved; bool fileExists; QString selected; };
    // Matching ignores case and uses only the first line of the file. An unknown name, an empty
    // file or no file falls back to A10. ABC must select ABC, not ABCD.
    const Case cases[] = {
        {{"A10", "A9"}, "A9", true, "A9"},
        {{"A10", "A9"}, "a9", true, "A9"},
        {{"A10", "A9"}, "a9\r\nA10\r\n", true, "A9"}, // first line only
        {{"A10", "A9"}, "GONE", true, "A10"},
        {{"A10", "A9"}, "", true, "A10"},
        {{"A10", "A9"}, "", false, "A10"},
        {{"ABC", "ABCD"}, "ABC", true, "ABC"},
    };
    for (const Case &c : cases) {
        // Each case needs fresh folders and an empty chip table, so the fixture is torn down and
        // set up again by hand. The last case's page stays open for the writes below.
        TearDown();
        SetUp();
        for (const QString &chip : c.chips) {
            addChip(chip, chipCfg(1));
            addHeader(chip + "_TOUCH_LIB_CFG.H", headerText(1, 1, 10));
        }
        if (c.fileExists)
            WriteFile(*m_dir, Page::kLastSelChipFileName, c.saved);
        Page &page = open();
        EXPECT_EQ(page.ChipList()->currentText(), c.selected) << c.saved.constData();
        EXPECT_EQ(page.ChipList()->count(), c.chips.size());
    }

    selectChip("ABCD");
    // OnMainWindowClosing writes the current chip name, and closing the page writes it as well.
    m_page->OnMainWindowClosing();
    EXPECT_EQ(ReadFile(lastSelChipPath()), "ABCD"); // no line end
    selectChip("ABC");
    m_page->close();
    EXPECT_EQ(ReadFile(lastSelChipPath()), "ABC");
}

TEST_F(ConfigPage, EmptyCatalogueGivesAnInertPage)
{
    // The saved name matches no chip, and the file must keep this text untouched.
    WriteFile(*m_dir, Page::kLastSelChipFileName, "KEEP");
    Page &page = open();
    EXPECT_EQ(page.ChipList()->count(), 0);
    EXPECT_FALSE(page.ChipList()->isEnabled());
    EXPECT_FALSE(page.ChannelBox(0)->isEnabled());
    EXPECT_FALSE(page.UseC()->isEnabled());
    // Every handler is called with nothing selected. None may show a message, add a record or
    // rewrite the saved file.
    page.LoadTouchLibConfig();
    page.OnChipSelChange();
    page.OnUseCClicked();
    page.OnInvertClicked();
    page.OnSelectAllClicked();
    page.OnChannelClicked(3);
    page.OnThresholdKillFocus(3);
    page.OnSlotNumberKillFocus(0);
    page.OnMainWindowClosing();
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(ChipTable::instance().size(), 0); // no empty name was inserted
    EXPECT_EQ(ReadFile(lastSelChipPath()), "KEEP");
}

TEST_F(ConfigPage, MissingHeaderAtStartLeavesTheSlotsHidden)
{
    // One list option is defined, so slot 0 would show if options were applied.
    addChip("QZKM", chipCfg(1, 0, 0, 0,
                            "[General_Cfg]\nGeneral_CfgWord=1\nGeneral_CfgItem0=1\n"
                            "[General_Cfg0_Item0]\nName=X\nItemType=0\nItemCount=1\nItem0_Name=a\n"));
    Page &page = open();
    // Without a header the chip stays selected, but its slots are left hidden.
    EXPECT_EQ(takeMessages(), QStringList{Page::kHeaderMissingText});
    EXPECT_TRUE(page.SlotLabel(0)->isHidden());
    EXPECT_TRUE(page.SlotList(0)->isHidden());
    EXPECT_EQ(page.ChipList()->currentText(), "QZKM");
}

namespace {

// Word 0: a list and a numeric option; word 1: none; word 2: a label-only option
// and a list with help. Numbering runs on across the words.
const QByteArray kOptions =
    "[General_Cfg]\nGeneral_CfgWord=3\nGeneral_CfgItem0=2\nGeneral_CfgItem1=0\nGeneral_CfgItem2=3\n"
    "[General_Cfg0_Item0]\nName=频率\nItemType=0\nSaveCfg=OPT_FREQ\nItemCount=3\n"
    "Item0_Name=低\nItem0_Val=0\nItem1_Name=中\nItem1_Val=1\nItem2_Name=高\nItem2_Val=2\n"
    "TipTopUse=1\nTipTopName=A|B|C\n"
    "[General_Cfg0_Item1]\nName=周期\nItemType=1\nSaveCfg=OPT_PERIOD\nItemMin=0\nItemMax=255\nmodefylevel=1\n"
    "TipTopUse=0\nTipTopName=never shown\n"
    "[General_Cfg2_Item0]\nName=保留\nItemType=2\nSaveCfg=OPT_RES\n"
    "[General_Cfg2_Item1]\nName=模式\nItemType=0\nSaveCfg=OPT_MODE\nItemCount=3\nmodefylevel=1\n"
    "Item0_Name=x\nItem0_Val=1\nItem1_Name=y\nItem1_Val=1\nItem2_Name=z\nItem2_Val=2\n"
    "TipTopUse=1\nTipTopName=||\n"
    "[General_Cfg2_Item2]\nName=空\nItemType=0\nSaveCfg=OPT_EMPTY\n";

} // namespace

TEST_F(ConfigPage, OptionSlotsShowTheHeaderValues)
{
    addChip("OPTS", chipCfg(1, 0, 0, 0, kOptions));
    // The .H and .INC headers give different values, so a later switch of the language box shows
    // up in the slots.
    addHeader("OPTS_TOUCH_LIB_CFG.H",
              headerText(1, 1, 10, "#define OPT_FREQ 2\n#define OPT_PERIOD 20\n#define OPT_MODE 1\n"));
    addHeader("OPTS_TOUCH_LIB_CFG.INC",
              headerText(1, 1, 10, "#define OPT_FREQ 5\n#define OPT_PERIOD 7\n#define OPT_MODE 3\n"));
    Page &page = open();

    // Slots are numbered across words: word 0 gives slots 0 and 1, word 1 none, and word 2 slots 2
    // to 4.
    const QStringList labels{"频率", "周期", "保留", "模式", "空"};
    for (int s = 0; s < 5; ++s) {
        EXPECT_FALSE(page.SlotLabel(s)->isHidden()) << s;
        EXPECT_EQ(page.SlotLabel(s)->text(), labels[s]);
    }
    for (int s = 5; s < 20; ++s)
        EXPECT_TRUE(page.SlotLabel(s)->isHidden() && page.SlotList(s)->isHidden() && page.SlotNumber(s)->isHidden());

    // Slot 0: list with the header's value selected.
    EXPECT_FALSE(page.SlotList(0)->isHidden());
    EXPECT_TRUE(page.SlotNumber(0)->isHidden());
    EXPECT_EQ(page.SlotList(0)->count(), 3);
    // OPT_FREQ is 2, which matches Item2_Val, so entry 2 is selected.
    EXPECT_EQ(page.SlotList(0)->currentIndex(), 2);
    // Slot 1: numeric, value then range.
    EXPECT_TRUE(page.SlotList(1)->isHidden());
    // A numeric slot holds two entries: the header value first, then the range built from ItemMin
    // and ItemMax.
    EXPECT_EQ(page.SlotNumber(1)->count(), 2);
    EXPECT_EQ(page.SlotNumber(1)->itemText(0), "20");
    EXPECT_EQ(page.SlotNumber(1)->itemText(1), "0 - 255");
    EXPECT_EQ(page.SlotNumber(1)->currentText(), "20");
    // Slot 2: label only.
    EXPECT_TRUE(page.SlotList(2)->isHidden() && page.SlotNumber(2)->isHidden());
    // Slot 3: the last of two equal choices; slot 4: no choices, nothing selected.
    EXPECT_EQ(page.SlotList(3)->currentIndex(), 1);
    EXPECT_EQ(page.SlotList(4)->count(), 0);
    EXPECT_EQ(page.SlotList(4)->currentIndex(), -1);

    // Labels of options to change with care are red, the others black.
    EXPECT_EQ(page.SlotCaution(1), 1);
    EXPECT_EQ(page.SlotCaution(0), 0);
    EXPECT_EQ(page.SlotLabel(1)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(page.SlotLabel(0)->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    // Values no choice has select entry 0; a typed value is replaced by a refresh.
    page.SlotNumber(1)->setEditText("99");
    // Unchecking reloads from the .INC. OPT_FREQ 5 and OPT_MODE 3 match no Val, so both lists fall
    // back to entry 0, and OPT_PERIOD 7 replaces the typed 99.
    QTest::mouseClick(page.UseC(), Qt::LeftButton);
    EXPECT_FALSE(page.UseC()->isChecked());
    EXPECT_EQ(page.SlotList(0)->currentIndex(), 0);
    EXPECT_EQ(page.SlotList(3)->currentIndex(), 0);
    EXPECT_EQ(page.SlotNumber(1)->currentText(), "7");
    // OPT_EMPTY has no modefylevel, so slot 4 carries no caution mark.
    EXPECT_EQ(page.SlotCaution(4), 0);
}

TEST_F(ConfigPage, ChipWithMoreOptionsThanSlotsShowsTheFirstTwenty)
{
    // Two words of twelve numeric options make 24 options, but only twenty slots exist. Slot 19 is
    // therefore word 1, item 7 (12 + 7 = 19).
    QByteArray many = "[General_Cfg]\nGeneral_CfgWord=2\nGeneral_CfgItem0=12\nGeneral_CfgItem1=12\n";
    for (int w = 0; w < 2; ++w)
        for (int j = 0; j < 12; ++j)
            many += QStringLiteral("[General_Cfg%1_Item%2]\nName=W%1I%2\nItemType=1\nItemMax=9\n").arg(w).arg(j).toLatin1();
    addChip("AMANY", chipCfg(1, 0, 0, 0, many));
    addHeader("AMANY_TOUCH_LIB_CFG.H", headerText(1, 1, 10));
    addChip("BFEW", chipCfg(1, 0, 0, 0, kOptions));
    addHeader("BFEW_TOUCH_LIB_CFG.H", headerText(1, 1, 10));
    Page &page = open();
    EXPECT_EQ(page.SlotLabel(19)->text(), "W1I7");
    EXPECT_FALSE(page.SlotNumber(19)->isHidden());

    selectChip("BFEW"); // five options: the slots the first chip used are hidden again
    for (int s = 5; s < 20; ++s)
        EXPECT_TRUE(page.SlotLabel(s)->isHidden() && page.SlotNumber(s)->isHidden()) << s;
}

TEST_F(ConfigPage, NumericOptionKeepsItsRange)
{
    addChip("NUM", chipCfg(1, 0, 0, 0, kOptions));
    addHeader("NUM_TOUCH_LIB_CFG.H", headerText(1, 1, 10, "#define OPT_PERIOD 20\n"));
    Page &page = open();
    page.show();
    // Focus changes only take effect in an active window, so the test waits for activation before
    // moving focus.
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QComboBox *number = page.SlotNumber(1);
    QLineEdit *elsewhere = page.ThresholdEdit(0);

    // Picking the range entry puts the value back.
    number->setCurrentIndex(1);
    emit number->activated(1);
    EXPECT_EQ(number->currentText(), "20");

    struct Case { const char *typed; const char *after; bool focusBack; };
    // Values that are out of range, negative or overflowing are put back to 20 and pull the focus
    // back. In-range text stays as typed, even with trailing letters.
    const Case cases[] = {
        {"300", "20", true}, {"-1", "20", true}, {"99999999999", "20", true},
        {"100", "100", false}, {"255abc", "255abc", false}, {"0", "0", false},
    };
    for (const Case &c : cases) {
        number->setFocus(Qt::MouseFocusReason);
        number->setEditText(c.typed);
        // Moving focus from the number box to the threshold edit triggers the check that runs on
        // leaving the box.
        elsewhere->setFocus(Qt::TabFocusReason);
        // Every loss of focus of an option to change with care shows the caution
        // first; a value put back says why.
        QStringList expected{Page::kCautionText};
        if (c.focusBack)
            expected << QStringLiteral("“周期”的值 %1 超出范围 0 到 255，已恢复为 20。").arg(c.typed);
        EXPECT_EQ(takeMessages(), expected) << c.typed;
        EXPECT_EQ(number->currentText(), c.after) << c.typed;
        EXPECT_EQ(QApplication::focusWidget() == number, c.focusBack) << c.typed;
    }
    // The model is not changed by the option controls.
    EXPECT_EQ(CTouchKeyToolDlg::SlotItem(record(), 1)->CurrentValue, 20);
}

TEST_F(ConfigPage, HeaderValueOutOfRangeDoesNotTrapTheFocus)
{
    addChip("NUM", chipCfg(1, 0, 0, 0, kOptions));
    addHeader("NUM_TOUCH_LIB_CFG.H", headerText(1, 1, 10, "#define OPT_PERIOD 300\n"));
    Page &page = open();
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QComboBox *number = page.SlotNumber(1);
    // The header value 300 lies above 0..255 but is still shown as loaded.
    EXPECT_EQ(number->currentText(), "300");

    // Leaving the box without typing keeps 300 and lets the focus go.
    number->setFocus(Qt::MouseFocusReason);
    page.ThresholdEdit(0)->setFocus(Qt::TabFocusReason);
    takeMessages();
    EXPECT_EQ(QApplication::focusWidget(), page.ThresholdEdit(0));
    EXPECT_EQ(number->currentText(), "300");

    // A typed out-of-range value still brings the focus back once.
    number->setFocus(Qt::MouseFocusReason);
    // The typed 400 is put back to the loaded 300, and the focus returns once. Leaving again with
    // the loaded value then lets the focus go.
    number->setEditText("400");
    page.ThresholdEdit(0)->setFocus(Qt::TabFocusReason);
    takeMessages();
    EXPECT_EQ(QApplication::focusWidget(), number);
    EXPECT_EQ(number->currentText(), "300");
    page.ThresholdEdit(0)->setFocus(Qt::TabFocusReason);
    takeMessages();
    EXPECT_EQ(QApplication::focusWidget(), page.ThresholdEdit(0));
}

TEST_F(ConfigPage, CautionOnListChangeOnlyForCarefulOptions)
{
    addChip("CAU", chipCfg(1, 0, 0, 0, kOptions));
    addHeader("CAU_TOUCH_LIB_CFG.H", headerText(1, 1, 10));
    Page &page = open();
    // Slot 0's option has no modefylevel, so picking another entry shows no message.
    page.SlotList(0)->setCurrentIndex(1);
    emit page.SlotList(0)->activated(1);
    EXPECT_TRUE(takeMessages().isEmpty());
    // Slot 3's option is marked modefylevel=1, so the pick shows the caution text.
    page.SlotList(3)->setCurrentIndex(2);
    emit page.SlotList(3)->activated(2);
    EXPECT_EQ(takeMessages(), QStringList{Page::kCautionText});
    EXPECT_EQ(page.SlotList(3)->currentIndex(), 2); // the new selection stays
}

TEST_F(ConfigPage, ThresholdIsStoredOnlyInsideTheRange)
{
    // The lower limit is 20 here so that values just below it can be tested.
    addChip("THR", "[General]\nHaveC=1\nThreshold_Min=20\nThreshold_Max=255\n");
    addHeader("THR_TOUCH_LIB_CFG.H", headerText(2, 0b11, 50));
    Page &page = open();
    QLineEdit *edit = page.ThresholdEdit(0);

    struct Case { const char *typed; int32_t stored; };
    // Rejected text keeps the last stored value: 256, -5 and 19 all keep 40. A leading space and
    // sign are accepted and trailing letters ignored, so " +30xyz" stores 30. Empty and
    // overflowing text then keep 30.
    const Case cases[] = {
        {"40", 40}, {"256", 40}, {"-5", 40}, {"19", 40}, {"20", 20}, {"255", 255},
        {" +30xyz", 30}, {"", 30}, {"99999999999", 30},
    };
    for (const Case &c : cases) {
        edit->setText(c.typed);
        // The handler is called directly here, without any real focus change.
        page.OnThresholdKillFocus(0);
        EXPECT_EQ(record().ChannelThreshold[0], c.stored) << c.typed;
        EXPECT_EQ(edit->text(), c.typed); // the typed text stays either way
    }
    EXPECT_TRUE(takeMessages().isEmpty());

    // With a lower limit of 0 an empty edit stores 0; leaving the edit for real also checks.
    TearDown();
    SetUp();
    addChip("THR", chipCfg(1));
    addHeader("THR_TOUCH_LIB_CFG.H", headerText(2, 0b11, 50));
    Page &again = open();
    again.show();
    QApplication::setActiveWindow(&again);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
    // Clearing the edit and moving focus away runs the same handler through a real focus change.
    // With a lower limit of 0, the empty text stores 0.
    again.ThresholdEdit(1)->setFocus();
    again.ThresholdEdit(1)->clear();
    again.ThresholdEdit(0)->setFocus();
    EXPECT_EQ(record().ChannelThreshold[1], 0);
}

TEST_F(ConfigPage, ChannelsInvertAndSelectAllTouchAvailableChannelsOnly)
{
    // Channels 0-15 offered; 0 enabled with digit 2, 5 enabled, the rest off.
    QByteArray header = headerText(16, (1u << 5), 50);
    // EnTk0 becomes 2, a nonzero value other than 1, to show how invert treats it.
    header.replace("#define EnTk0 0", "#define EnTk0 2");
    addChip("CHN", chipCfg(1));
    addHeader("CHN_TOUCH_LIB_CFG.H", header);
    Page &page = open();
    ChipDefinition seeded = record();
    seeded.ChannelEnabled[20] = 1; // never offered: no button may touch it
    ChipTable::instance().store("CHN", seeded);

    EXPECT_TRUE(page.ChannelBox(0)->isChecked());
    EXPECT_TRUE(page.ChannelBox(15)->isEnabled());
    EXPECT_FALSE(page.ChannelBox(16)->isEnabled());
    // Channel 5's threshold is 30 + 5 = 35, as written by headerText.
    EXPECT_EQ(page.ThresholdEdit(5)->text(), "35");
    // A disabled channel shows an empty, disabled edit.
    EXPECT_FALSE(page.ThresholdEdit(4)->isEnabled());
    EXPECT_EQ(page.ThresholdEdit(4)->text(), "");

    // Unchecking 5 empties and disables its edit; checking again shows its threshold.
    QTest::mouseClick(page.ChannelBox(5), Qt::LeftButton);
    EXPECT_EQ(record().ChannelEnabled[5], 0);
    EXPECT_FALSE(page.ThresholdEdit(5)->isEnabled());
    EXPECT_EQ(page.ThresholdEdit(5)->text(), "");
    QTest::mouseClick(page.ChannelBox(5), Qt::LeftButton);
    EXPECT_EQ(record().ChannelEnabled[5], 1);
    EXPECT_TRUE(page.ThresholdEdit(5)->isEnabled());
    EXPECT_EQ(page.ThresholdEdit(5)->text(), "35");

    // Invert flips only the offered channels 0-15: the 2 and the 1 become 0, and 0 becomes 1.
    // Channel 20 keeps its 1.
    QTest::mouseClick(page.Item<QCheckBox>(Page::IDC_INVERT), Qt::LeftButton);
    ChipDefinition chip = record();
    EXPECT_EQ(chip.ChannelEnabled[0], 0); // 2 inverts to 0
    EXPECT_EQ(chip.ChannelEnabled[5], 0);
    EXPECT_EQ(chip.ChannelEnabled[1], 1);
    EXPECT_EQ(chip.ChannelEnabled[15], 1);
    EXPECT_EQ(chip.ChannelEnabled[20], 1);
    // Channel 1's threshold of 31 appears again once the channel is enabled.
    EXPECT_EQ(page.ThresholdEdit(1)->text(), "31");
    EXPECT_FALSE(page.ChannelBox(20)->isChecked());

    // The first click on select-all enables every offered channel; the second clears them, again
    // leaving channel 20 alone.
    QTest::mouseClick(page.Item<QCheckBox>(Page::IDC_SELECT_ALL), Qt::LeftButton);
    chip = record();
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(chip.ChannelEnabled[n], 1) << n;
        EXPECT_TRUE(page.ChannelBox(n)->isChecked());
        EXPECT_TRUE(page.ThresholdEdit(n)->isEnabled());
    }
    EXPECT_EQ(page.ThresholdEdit(0)->text(), "50");
    QTest::mouseClick(page.Item<QCheckBox>(Page::IDC_SELECT_ALL), Qt::LeftButton);
    chip = record();
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(chip.ChannelEnabled[n], 0) << n;
        EXPECT_EQ(page.ThresholdEdit(n)->text(), "");
    }
    EXPECT_EQ(chip.ChannelEnabled[20], 1);
    EXPECT_EQ(chip.ChannelThreshold[0], 50); // thresholds survive being switched off
}

TEST_F(ConfigPage, TooltipsCarryTheHelpOfTheOptionLastShown)
{
    addChip("ATIP", chipCfg(1, 0, 0, 0, kOptions));
    addHeader("ATIP_TOUCH_LIB_CFG.H", headerText(1, 1, 10));
    // BTIP turns off slot 0's help and makes the mode option numeric, so slot 3 uses its number
    // box instead of its list.
    QByteArray swapped = kOptions;
    swapped.replace("TipTopUse=1\nTipTopName=A|B|C\n", "TipTopUse=0\nTipTopName=A|B|C\n");
    swapped.replace("[General_Cfg2_Item1]\nName=模式\nItemType=0", "[General_Cfg2_Item1]\nName=模式\nItemType=1");
    addChip("BTIP", chipCfg(1, 0, 0, 0, swapped));
    addHeader("BTIP_TOUCH_LIB_CFG.H", headerText(1, 1, 10));
    Page &page = open();

    const ConfigItem *freq = CTouchKeyToolDlg::SlotItem(record(), 0);
    EXPECT_EQ(page.SlotList(0)->toolTip(), OptionToolTip(OptionHelpText(*freq)));
    // The '|' separators in TipTopName become line breaks, as A|B|C shows; for slot 3, "||" yields
    // three breaks in a row.
    EXPECT_TRUE(page.SlotList(0)->toolTip().contains("A<br>B<br>C"));
    EXPECT_TRUE(page.SlotNumber(1)->toolTip().isEmpty()); // TipTopUse 0
    EXPECT_TRUE(page.SlotList(3)->toolTip().contains("<br><br><br>"));
    for (int s = 0; s < 20; ++s)
        EXPECT_TRUE(page.SlotLabel(s)->toolTip().isEmpty());

    // Hovering shows the help over the input control; a label takes no tooltip.
    auto hover = [](QWidget *w) {
        // Sends a tooltip help event at the widget's centre and returns the text only if the event
        // was accepted and a tooltip is visible.
        QHelpEvent help(QEvent::ToolTip, w->rect().center(), w->mapToGlobal(w->rect().center()));
        QApplication::sendEvent(w, &help);
        return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hover(page.SlotList(0)), page.SlotList(0)->toolTip());
    EXPECT_TRUE(hover(page.SlotLabel(0)).isEmpty());
    EXPECT_TRUE(hover(page.SlotNumber(1)).isEmpty());
    // Hides the tooltip so it does not carry into the checks that follow.
    QToolTip::hideText();

    // The same control showing an option without help loses the old text; the
    // list of slot 3, now hidden, keeps what it showed last.
    selectChip("BTIP");
    EXPECT_TRUE(page.SlotList(0)->toolTip().isEmpty());
    EXPECT_TRUE(page.SlotList(3)->isHidden());
    EXPECT_TRUE(page.SlotList(3)->toolTip().contains("<br><br><br>"));
    // Slot 3's number box, now in use, received the same help text.
    EXPECT_EQ(page.SlotNumber(3)->toolTip(), page.SlotList(3)->toolTip());
}

TEST_F(ConfigPage, TooltipRuleIsDrawnBlue)
{
    ConfigItem item;
    item.TipTopUse = 1;
    item.Name = "频率";
    item.TipTopName = "一|二";
    // The help is rendered as rich text and its pixels are counted. The rule drawn by
    // OptionToolTip must give more than 100 strongly blue pixels.
    QLabel tip(OptionToolTip(OptionHelpText(item)));
    tip.setTextFormat(Qt::RichText);
    tip.resize(300, 200);
    const QImage image = tip.grab().toImage();
    int bluePixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            bluePixels += c.blue() > 180 && c.red() < 80 && c.green() < 80;
        }
    EXPECT_GT(bluePixels, 100);
    EXPECT_TRUE(OptionToolTip(QString()).isEmpty());
}

TEST_F(ConfigPage, BadHeadersAndPatternSyntaxInOptionNamesStillShowThePage)
{
    QByteArray options = kOptions;
    // The SaveCfg names hold pattern syntax, and the page must still come up. OPT_[MN]ODE still
    // finds OPT_MODE 2 in the header and selects entry 2.
    options.replace("SaveCfg=OPT_FREQ", "SaveCfg=OPT_(FREQ");
    options.replace("SaveCfg=OPT_PERIOD", "SaveCfg=(a+)+$");
    options.replace("SaveCfg=OPT_MODE", "SaveCfg=OPT_[MN]ODE");
    addChip("BAD", chipCfg(1, 0, 0, 0, options));
    QByteArray binary;
    // 200000 bytes of non-text data come before the real defines, which the header parsing must
    // still reach.
    for (int i = 0; i < 200000; ++i)
        binary.append(char((i * 2654435761u) >> 24));
    addHeader("BAD_TOUCH_LIB_CFG.H", binary + "\n#define OPT_MODE 2\n#define EnTk1 1\n");
    // An empty .INC header exists, so the language switch below loads it without a message.
    addHeader("BAD_TOUCH_LIB_CFG.INC", QByteArray());
    Page &page = open();
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_FALSE(page.SlotList(0)->isHidden());
    EXPECT_EQ(page.SlotList(0)->currentIndex(), 0);
    EXPECT_EQ(page.SlotList(3)->currentIndex(), 2);
    EXPECT_TRUE(page.ChannelBox(1)->isChecked());

    QTest::mouseClick(page.UseC(), Qt::LeftButton); // the empty assembler header
    EXPECT_TRUE(takeMessages().isEmpty());
    // The empty header enables no channel, so channel 1 ends up disabled.
    EXPECT_FALSE(page.ChannelBox(1)->isEnabled());
}

TEST_F(ConfigPage, OptionTextsAndValuesShowAsTheFilesHoldThem)
{
    // A name with markup is a plain caption on the page (only the help is markup), and
    // a header value beyond 64 bits stops at the largest value instead of wrapping.
    QByteArray options = kOptions;
    options.replace("Name=频率", "Name=<b>频率</b>");
    addChip("ODD", chipCfg(1, 0, 0, 0, options));
    addHeader("ODD_TOUCH_LIB_CFG.H",
              headerText(1, 1, 10, "#define OPT_PERIOD 99999999999999999999\n"));
    addChip("ODDER", chipCfg(1, 0, 0, 0, kOptions));
    // A 400-digit value is also clamped rather than rejected.
    addHeader("ODDER_TOUCH_LIB_CFG.H", headerText(1, 1, 10, "#define OPT_PERIOD " + QByteArray(400, '9') + "\n"));
    Page &page = open();
    ASSERT_EQ(page.ChipList()->currentText(), "ODD");

    QLabel *label = page.SlotLabel(0);
    // The label shows the markup as literal text, and its size hint is wide enough for that text.
    EXPECT_EQ(label->text(), "<b>频率</b>");
    EXPECT_GE(label->sizeHint().width(), QFontMetrics(label->font()).horizontalAdvance("<b>频率</b>"));
    EXPECT_EQ(page.SlotNumber(1)->itemText(0), "9223372036854775807");
    EXPECT_EQ(page.SlotNumber(1)->currentText(), "9223372036854775807");

    selectChip("ODDER");
    EXPECT_EQ(page.SlotNumber(1)->itemText(0), "9223372036854775807");
    EXPECT_TRUE(takeMessages().isEmpty());
}
