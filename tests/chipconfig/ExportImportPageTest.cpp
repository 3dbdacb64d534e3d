#include "ConfigPageFixture.h"
#include "platform/FileDialog.h"
#include "support/FullDisk.h"
#include "support/HostileFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

namespace {

// A list option (values 0, 1, 2), a numeric one (0 .. 255) and a label-only one.
const QByteArray kOptions =
    "[General_Cfg]\nGeneral_CfgWord=1\nGeneral_CfgItem0=3\n"
    "[General_Cfg0_Item0]\nName=频率\nItemType=0\nSaveCfg=OPT_FREQ\nItemCount=3\n"
    "Item0_Name=低\nItem0_Val=0\nItem1_Name=中\nItem1_Val=1\nItem2_Name=高\nItem2_Val=2\n"
    "[General_Cfg0_Item1]\nName=周期\nItemType=1\nSaveCfg=OPT_PERIOD\nItemMin=0\nItemMax=255\n"
    "[General_Cfg0_Item2]\nName=保留\nItemType=2\nSaveCfg=OPT_RES\n";
const QByteArray kOptionDefines = "#define OPT_FREQ 0\n#define OPT_PERIOD  20\n#define OPT_RES 9\n";

// The page answers its file dialogs from a queue; each request is kept.
class ExportImportPage : public ConfigPage
{
protected:
    void SetUp() override
    {
        ConfigPage::SetUp();
        SetFileDialogHandlerForTesting([this](const FileDialogRequest &request) {
            m_requests << request;
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
    }
    void TearDown() override
    {
        SetFileDialogHandlerForTesting({});
        ConfigPage::TearDown();
    }

    void exportTo(const QString &target)
    {
        m_answers << target;
        m_page->Item<QPushButton>(Page::IDC_EXPORT)->click();
    }
    void importFrom(const QString &path)
    {
        m_answers << path;
        m_page->Item<QPushButton>(Page::IDC_IMPORT)->click();
    }

    void setThreshold(int channel, const QString &text)
    {
        m_page->ThresholdEdit(channel)->setText(text);
        m_page->OnThresholdKillFocus(channel);
    }

    QStringList m_answers;
    QList<FileDialogRequest> m_requests;
};

// What the page shows of channels and options, for comparing two moments.
QStringList pageState(const Page &page)
{
    QStringList state;
    for (int n = 0; n < kChannelCount; ++n) {
        state << QStringLiteral("TK%1 %2%3 %4").arg(n)
                     .arg(page.ChannelBox(n)->isEnabled()).arg(page.ChannelBox(n)->isChecked())
                     .arg(page.ThresholdEdit(n)->text());
    }
    for (int s = 0; s < Page::kSlotCount; ++s) {
        if (page.SlotList(s)->isVisible())
            state << QStringLiteral("list %1 %2").arg(s).arg(page.SlotList(s)->currentIndex());
        if (page.SlotNumber(s)->isVisible())
            state << QStringLiteral("number %1 %2").arg(s).arg(page.SlotNumber(s)->currentText());
    }
    return state;
}

} // namespace

TEST_F(ExportImportPage, ExportWritesTheChannelsAndOptionsThePageShows)
{
    addChip("QZKA", chipCfg(1, 0, 0, 0, kOptions));
    const QByteArray templateText = headerText(6, 0b100000, 50, kOptionDefines); // only TK5 enabled
    addHeader("qzka_touch_lib_cfg.h", templateText); // another case than the name rule's
    Page &page = open();
    EXPECT_TRUE(takeMessages().isEmpty());
    const QString target = m_dir->filePath("project/QZKA_TOUCH_LIB_CFG.H");
    QDir().mkpath(m_dir->filePath("project"));

    QTest::mouseClick(page.ChannelBox(4), Qt::LeftButton);
    setThreshold(4, "35");
    QTest::mouseClick(page.ChannelBox(5), Qt::LeftButton);
    page.SlotList(0)->setCurrentIndex(1);

    struct Case { const char *typed; const char *written; };
    for (const Case &c : {Case{"120abc", "120"}, Case{"abc", "0"}}) {
        SCOPED_TRACE(c.typed);
        page.SlotNumber(1)->setEditText(c.typed);
        exportTo(target);

        QByteArray expected = templateText;
        expected.replace("#define EnTk4 0", "#define EnTk4 1");
        expected.replace("#define TKLib_TK4_F_THRESHOLD 34", "#define TKLib_TK4_F_THRESHOLD 35");
        expected.replace("#define EnTk5 1", "#define EnTk5 0"); // its threshold line stays
        expected.replace("#define OPT_FREQ 0", "#define OPT_FREQ 1");
        expected.replace("#define OPT_PERIOD  20", QByteArray("#define OPT_PERIOD  ") + c.written);
        expected.replace("\n", "\r\n");
        EXPECT_EQ(ReadFile(target).toStdString(), expected.toStdString());
    }
    EXPECT_EQ(ReadFile(m_dir->filePath("Data/qzka_touch_lib_cfg.h")), templateText);

    ASSERT_EQ(m_requests.size(), 2);
    EXPECT_TRUE(m_requests[0].save);
    EXPECT_EQ(m_requests[0].initialName, FirstDialogFolder() + "/QZKA_TOUCH_LIB_CFG.H");
    EXPECT_EQ(m_requests[0].filters, QStringList{"配置文件 (*.inc *.h)"});
    // The values taken from the page are kept in the chip's record.
    const ChipDefinition chip = record();
    EXPECT_EQ(chip.ConfigWords[0].Items[0].ExportValue, 1);
    EXPECT_EQ(chip.ConfigWords[0].Items[1].ExportValue, 0);
    // Each export says where it wrote.
    const QString confirmed = "已导出到 " + QDir::toNativeSeparators(target);
    EXPECT_EQ(takeMessages(), (QStringList{confirmed, confirmed}));
}

// A threshold outside the chip's range stays on the page marked red, and the
// export refuses it by channel and range instead of writing the old value.
TEST_F(ExportImportPage, ThresholdOutOfRangeIsMarkedAndRefusedByTheExport)
{
    addChip("QZKA", QByteArray("[General]\nHaveC=1\nThreshold_Min=10\nThreshold_Max=1023\n"));
    addHeader("QZKA_TOUCH_LIB_CFG.H", headerText(4, 0b0101, 50));
    Page &page = open();
    const QString target = WriteFile(*m_dir, "project/QZKA_TOUCH_LIB_CFG.H", "earlier");
    const auto marked = [&](int n) { return page.ThresholdEdit(n)->styleSheet().contains("#d00000"); };

    struct Case { const char *typed; bool refused; };
    for (const Case &c : {Case{"5", true}, Case{"1024", true}, Case{"", true}, Case{"10", false},
                          Case{"1023", false}}) {
        SCOPED_TRACE(c.typed);
        m_requests.clear();
        setThreshold(2, c.typed);
        EXPECT_EQ(marked(2), c.refused);
        EXPECT_EQ(page.ThresholdEdit(2)->text(), c.typed) << "the page keeps what was typed";
        exportTo(target);
        if (c.refused) {
            m_answers.clear();
            const QString shown = QString::fromLatin1(c.typed).isEmpty() ? "（空）" : QString::fromLatin1(c.typed);
            EXPECT_EQ(takeMessages(), QStringList{"TK2 的阈值 " + shown + " 超出芯片允许的范围 10 到 1023，请修改后再导出。"});
            EXPECT_TRUE(m_requests.isEmpty()) << "refused before the file dialog";
            EXPECT_EQ(ReadFile(target), "earlier");
        } else {
            EXPECT_EQ(takeMessages().size(), 1);
            EXPECT_TRUE(ReadFile(target).contains(QByteArray("#define TKLib_TK2_F_THRESHOLD ") + c.typed));
        }
    }
    // A channel that is not enabled is not checked, whatever its edit held.
    EXPECT_FALSE(marked(1));
}

// A numeric option typed outside its range is put back, and says so.
TEST_F(ExportImportPage, NumericOptionOutOfRangeSaysSo)
{
    addChip("QZKA", chipCfg(1, 0, 0, 0, kOptions));
    addHeader("QZKA_TOUCH_LIB_CFG.H", headerText(2, 0b1, 50, kOptionDefines));
    Page &page = open();
    page.SlotNumber(1)->setEditText("300");
    page.OnSlotNumberKillFocus(1);
    EXPECT_EQ(page.SlotNumber(1)->currentText(), "20");
    EXPECT_EQ(takeMessages(), QStringList{"“周期”的值 300 超出范围 0 到 255，已恢复为 20。"});
    page.SlotNumber(1)->setEditText("200");
    page.OnSlotNumberKillFocus(1);
    EXPECT_EQ(page.SlotNumber(1)->currentText(), "200");
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(ExportImportPage, ExportThatCannotFinishWritesNothingAndSaysWhy)
{
    addChip("QZKA", chipCfg(1, 0, 0, 0, kOptions));
    addHeader("QZKA_TOUCH_LIB_CFG.H", headerText(2, 0b1, 50, kOptionDefines));
    Page &page = open();
    page.SlotNumber(1)->setEditText("99");
    const QString kept = WriteFile(*m_dir, "project/kept.h", "earlier");

    exportTo(QString()); // cancelled
    EXPECT_EQ(record().ConfigWords[0].Items[1].ExportValue, 0);

    // The target's folder is missing: nothing written, the values are taken all the same.
    exportTo(m_dir->filePath("nowhere/x.h"));
    EXPECT_FALSE(QFileInfo::exists(m_dir->filePath("nowhere")));
    EXPECT_EQ(record().ConfigWords[0].Items[1].ExportValue, 99);
    const QStringList said = takeMessages();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(m_dir->filePath("nowhere/x.h")) && said[0].contains("does not exist"))
        << said[0].toStdString();

    // No template for the language now chosen: the export stops before taking values.
    page.SlotNumber(1)->setEditText("77");
    page.UseC()->setChecked(false);
    exportTo(kept);
    EXPECT_EQ(ReadFile(kept), "earlier");
    EXPECT_EQ(record().ConfigWords[0].Items[1].ExportValue, 99);
    EXPECT_EQ(m_requests.last().initialName, FirstDialogFolder() + "/QZKA_TOUCH_LIB_CFG.INC");
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(ExportImportPage, ImportFindsTheChipByTheFileNameAndLoadsThatFile)
{
    addChip("A0", chipCfg(1, 0, 0, 0, "ChipPackageTypeItemCount=1\n[ChipPackageTypeItem0]\nItemName=DIP8\n"));
    addHeader("A0_TOUCH_LIB_CFG.H", headerText(2, 0b1, 100));
    addChip("ABC1", chipCfg(1, 1, 1, 0, "ChipPackageTypeItemCount=2\n"
                                         "[ChipPackageTypeItem0]\nItemName=QFN20\nItemType=1\npinCnt=20\n"
                                         "[ChipPackageTypeItem1]\nItemName=SOP16\nItemType=0\npinCnt=16\n"));
    addHeader("ABC1_TOUCH_M0_LIB_CFG.H", headerText(2, 0b1, 110));
    Page &page = open();
    const QString imported = WriteFile(*m_dir, "proj.h/abc_touch_m0_lib_cfg.inc", headerText(3, 0b110, 77));

    importFrom(imported);
    EXPECT_TRUE(takeMessages().isEmpty());
    ASSERT_EQ(m_requests.size(), 1);
    EXPECT_FALSE(m_requests[0].save);
    EXPECT_EQ(m_requests[0].filters, (QStringList{"触摸配置文件 (*.h *.inc)", "All Files (*.*)"}));
    EXPECT_EQ(page.SelectedChipName(), "ABC1");
    EXPECT_EQ(ImportedConfigPath(), imported);
    // The file was read: TK0 off with its threshold kept, TK1 and TK2 on, TK3 not offered.
    EXPECT_FALSE(page.ChannelBox(0)->isChecked());
    EXPECT_EQ(page.ThresholdEdit(1)->text(), "31");
    EXPECT_TRUE(page.ChannelBox(2)->isChecked());
    EXPECT_FALSE(page.ChannelBox(3)->isEnabled());
    EXPECT_EQ(record().ChannelThreshold[0], 77);
    // The ".H" of the folder counts before ".INC": C, and the controls are locked.
    EXPECT_TRUE(page.UseC()->isChecked());
    EXPECT_FALSE(page.UseC()->isEnabled());
    EXPECT_FALSE(page.M0()->isEnabled());
    // The package list and the drawing are the imported chip's, not the first chip's.
    EXPECT_EQ(page.PackageList()->count(), 2);
    EXPECT_EQ(page.PackageList()->currentText(), "QFN20");
    EXPECT_EQ(page.DiagramGeometry(false).pins.size(), 20);

    const QString plain = WriteFile(*m_dir, "proj/abc_touch_m0_lib_cfg.inc", headerText(1, 0b1, 66));
    importFrom(plain);
    EXPECT_FALSE(page.UseC()->isChecked());
    EXPECT_FALSE(page.UseC()->isEnabled());
    EXPECT_EQ(page.ThresholdEdit(0)->text(), "66");

    // Choosing a chip afterwards returns to the chip's own header.
    selectChip("ABC1");
    EXPECT_TRUE(ImportedConfigPath().isEmpty());
    EXPECT_TRUE(page.UseC()->isEnabled());
    EXPECT_EQ(page.ThresholdEdit(0)->text(), "110");
}

TEST_F(ExportImportPage, ImportOfFilesThatNameNoChipOrHoldNoHeader)
{
    addChip("A0", chipCfg(1));
    addHeader("A0_TOUCH_LIB_CFG.H", headerText(2, 0b1, 100));
    Page &page = open();
    QByteArray binary;
    for (int i = 0; i < (1 << 20); ++i)
        binary.append(char((i * 2654435761u) >> 24));
    QByteArray outOfRange = "#define EnTk0 9\n#define TKLib_TK0_F_THRESHOLD 99999999999999\n"
                            "#define EnTk1 1\n#define TKLib_TK1_F_THRESHOLD 0x20\n";

    struct Case
    {
        QString file;
        QByteArray content;
        QString message; // empty: none
        QString chip;    // selected afterwards
    };
    // The refusal names the file and the rule its name must follow.
    const QString rule = "文件名须为“芯片名_TOUCH_LIB_CFG”（或 _TOUCH_M0_LIB_CFG、_TOUCH_M1_LIB_CFG）加扩展名，"
                         "例如 QZK3432_TOUCH_LIB_CFG.h。";
    const auto wrong = [&](const QString &name) { return Page::kWrongHeaderText + "\n" + name + "\n\n" + rule; };
    const Case cases[] = {
        {"touch_config.h", "x", wrong("touch_config.h"), "A0"},
        {"_TOUCH_LIB_CFG.H", "x", wrong("_TOUCH_LIB_CFG.H"), "A0"}, // no chip part at all
        {"proj_touch_lib_cfg.h", "x", "未找到PROJ的基本配置文件!", "A0"},
        {QString(200, u'A') + "_TOUCH_LIB_CFG.H", "x", "未找到" + QString(200, u'A') + "的基本配置文件!", "A0"},
        {"a0_touch_lib_cfg.h", binary, QString(), "A0"},
        {"A0_TOUCH_LIB_CFG.H", outOfRange, QString(), "A0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        importFrom(WriteFile(*m_dir, "proj/" + c.file, c.content));
        EXPECT_EQ(takeMessages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(page.SelectedChipName(), c.chip);
    }
    // The out-of-range header shows what it holds; the threshold stops at the 32-bit limit.
    EXPECT_TRUE(page.ChannelBox(0)->isChecked());
    EXPECT_EQ(page.ThresholdEdit(0)->text(), "2147483647");
    EXPECT_EQ(page.ThresholdEdit(1)->text(), "0");

    // A path that cannot be opened, or a folder, does nothing but say why.
    ImportedConfigPath().clear();
    importFrom(m_dir->filePath("proj/missing_touch_lib_cfg.h"));
    importFrom(m_dir->filePath("proj"));
    const QStringList said = takeMessages();
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[0].contains("missing_touch_lib_cfg.h") && said[0].contains("no such file")) << said[0].toStdString();
    EXPECT_TRUE(said[1].contains("is a folder")) << said[1].toStdString();
    EXPECT_TRUE(ImportedConfigPath().isEmpty());
}

TEST_F(ExportImportPage, ExportedFileImportsToTheSamePage)
{
    // The bundled chips, copied so that nothing beside the build is touched.
    for (const QString &name : QDir(BundledProgramFolder() + "/Data").entryList(QDir::Files))
        QFile::copy(BundledProgramFolder() + "/Data/" + name, m_dir->filePath("Data/" + name));
    Page &page = open();
    selectChip("QZK2316");
    ASSERT_TRUE(takeMessages().isEmpty());

    for (int n : {0, 4, 5, 11})
        QTest::mouseClick(page.ChannelBox(n), Qt::LeftButton);
    setThreshold(4, "222");
    setThreshold(1, "33");
    for (int s = 0; s < Page::kSlotCount; ++s) {
        if (page.SlotList(s)->isVisible())
            page.SlotList(s)->setCurrentIndex(page.SlotList(s)->count() - 1);
        if (page.SlotNumber(s)->isVisible())
            page.SlotNumber(s)->setEditText(QString::number(s + 1));
    }
    const QStringList shown = pageState(page);
    const QString target = m_dir->filePath("project/qzk2316_touch_lib_cfg.h");
    QDir().mkpath(m_dir->filePath("project"));
    exportTo(target);

    selectChip("QZK2316"); // back to the template's values
    ASSERT_NE(pageState(page), shown);
    importFrom(target);
    EXPECT_EQ(takeMessages(), QStringList{"已导出到 " + QDir::toNativeSeparators(target)});
    EXPECT_EQ(pageState(page), shown);
}

// Import, the language check and the export's template, each fed what is no
// file to read whole: refused at once with the file and the reason, and the
// page (chip, language, channels, options) stays as it was.
TEST_F(ExportImportPage, FilesThatAreNoFileChangeNothingAndSayWhy)
{
    addChip("A0", chipCfg(1, 0, 0, 0, kOptions));
    addHeader("A0_TOUCH_LIB_CFG.H", headerText(2, 0b1, 100, kOptionDefines));
    addChip("B1", chipCfg(1));
    addHeader("B1_TOUCH_LIB_CFG.H", headerText(3, 0b110, 20));
    addHeader("B1_TOUCH_LIB_CFG.INC", headerText(3, 0b110, 21));
    Page &page = open();
    selectChip("A0");
    ASSERT_TRUE(takeMessages().isEmpty());

    for (const HostileCase &c : HostileCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString imported = dir.filePath("B1_TOUCH_LIB_CFG.H");
        ASSERT_TRUE(MakeHostile(c.kind, imported, headerText(3, 0b111, 55)));
        const QStringList before = pageState(page);
        {
            WithoutFileOverride asUser;
            if (c.kind == HostileKind::Unreadable && !asUser.ok())
                continue;
            importFrom(imported);
        }
        QStringList said = takeMessages();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(imported) && said[0].contains(c.reason)) << said[0].toStdString();
        EXPECT_EQ(page.SelectedChipName(), "A0");
        EXPECT_TRUE(ImportedConfigPath().isEmpty());
        EXPECT_EQ(pageState(page), before);

        // The language check: B1's assembler include is the file here.
        selectChip("B1");
        ASSERT_TRUE(page.UseC()->isChecked());
        const QString include = m_dir->filePath("Data/B1_TOUCH_LIB_CFG.INC");
        QFile::remove(include);
        ASSERT_TRUE(MakeHostile(c.kind, include, headerText(3, 0b111, 56)));
        const QStringList b1 = pageState(page);
        {
            WithoutFileOverride asUser;
            QTest::mouseClick(page.UseC(), Qt::LeftButton);
        }
        said = takeMessages();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(include) && said[0].contains(c.reason)) << said[0].toStdString();
        EXPECT_TRUE(page.UseC()->isChecked());
        EXPECT_EQ(pageState(page), b1);

        // The export's template, swapped after the page read it.
        const QString templ = m_dir->filePath("Data/B1_TOUCH_LIB_CFG.H");
        const QByteArray templText = ReadFile(templ);
        QFile::remove(templ);
        ASSERT_TRUE(MakeHostile(c.kind, templ, templText));
        const QString target = dir.filePath("out.h");
        {
            WithoutFileOverride asUser;
            exportTo(target);
        }
        said = takeMessages();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(templ) && said[0].contains(c.reason)) << said[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));

        for (const QString &path : {include, templ}) {
            ::chmod(QFile::encodeName(path).constData(), 0644);
            QDir(path).removeRecursively();
            QFile::remove(path);
        }
        addHeader("B1_TOUCH_LIB_CFG.H", headerText(3, 0b110, 20));
        addHeader("B1_TOUCH_LIB_CFG.INC", headerText(3, 0b110, 21));
        selectChip("A0");
        ASSERT_TRUE(takeMessages().isEmpty());
    }
}

// The export's target on a full disk, as a device or a named pipe: the old
// content stays (or the device stays a device) and the page says why.
TEST_F(ExportImportPage, AnExportTheTargetRefusesKeepsItAndSaysWhy)
{
    FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    addChip("A0", chipCfg(1, 0, 0, 0, kOptions));
    addHeader("A0_TOUCH_LIB_CFG.H", headerText(2, 0b1, 100, kOptionDefines));
    Page &page = open();
    selectChip("A0");
    const QString full = disk.filePath("A0_TOUCH_LIB_CFG.H");
    {
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    disk.Fill();
    const QString pipe = m_dir->filePath("pipe.h");
    ASSERT_TRUE(MakeHostile(HostileKind::NamedPipe, pipe));
    struct Case
    {
        QString target;
        const char *reason;
    };
    for (const Case &c : {Case{full, "No space left on device"}, Case{"/dev/null", "is a device"},
                          Case{pipe, "is a named pipe"}}) {
        SCOPED_TRACE(c.target.toStdString());
        exportTo(c.target);
        const QStringList said = takeMessages();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(c.target) && said[0].contains(c.reason)) << said[0].toStdString();
    }
    EXPECT_EQ(ReadFile(full), "earlier");
    EXPECT_TRUE(QFileInfo("/dev/null").exists() && !QFileInfo("/dev/null").isFile());
}
