// The engineer's loop on the real pages: the key test against the device
// simulator writes its thresholds into a copy of a chip's header; the
// configuration page shows them; exporting the chip to the same file keeps
// them, and an export that would change them asks first.

#include "ConfigPageFixture.h"
#include "DeviceSimulator.h"
#include "debugpage/CKeyTestDlg.h"
#include "debugpage/CVexloDlg.h"
#include "platform/FileDialog.h"
#include "support/HostileFiles.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace {

constexpr int kWaitMs = 20000;
constexpr double kFirstPress = 7;    // seconds after the stream starts
constexpr double kPressPeriod = 3.2; // a press of 1.6 s (the test counts 1.28 s) and as long released

class WriteBackExport : public ConfigPage
{
protected:
    void SetUp() override
    {
        ConfigPage::SetUp();
        for (const QString &name : QDir(BundledProgramFolder() + "/Data").entryList(QDir::Files))
            QFile::copy(BundledProgramFolder() + "/Data/" + name, m_dir->filePath("Data/" + name));
        SetFileDialogHandlerForTesting([this](const FileDialogRequest &) {
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
        SetMessageHandlerForTesting([this](const QString &text) { m_said << text; });
    }
    void TearDown() override
    {
        SetMessageHandlerForTesting({});
        SetFileDialogHandlerForTesting({});
        ConfigPage::TearDown();
    }

    void exportTo(const QString &target)
    {
        m_answers << target;
        m_page->Item<QPushButton>(Page::IDC_EXPORT)->click();
    }

    QStringList m_answers;
    QStringList m_said;
};

} // namespace

TEST_F(WriteBackExport, TunedThresholdsSurviveAnExportAndAChangeIsAskedFirst)
{
    Page &page = open();
    selectChip("QZK2316");
    ASSERT_TRUE(page.UseC()->isChecked());
    ASSERT_EQ(page.ThresholdEdit(3)->text(), "100");
    ASSERT_FALSE(page.ChannelBox(8)->isChecked());
    const QString templateSix = page.ThresholdEdit(6)->text();

    // Keys on TK3 and TK6, pressed with 150 and 200.
    SimulatorConfig config;
    config.slotTable = {3, 6};
    config.frameType = 2;
    config.framesPerSecond = 200;
    config.noise = 3;
    const int deltas[] = {150, 200};
    for (int key = 0; key < 2; ++key)
        for (int attempt = 0; attempt < 3; ++attempt)
            config.presses.push_back(
                KeyPress{key, kFirstPress + (3 * key + attempt) * kPressPeriod, kPressPeriod / 2, deltas[key]});
    DeviceSimulator sim(config);
    ASSERT_TRUE(sim.Open());
    QElapsedTimer clock;
    sim.Start();
    clock.start();
    CVexloDlg debug;
    debug.show();
    debug.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText(QString::fromStdString(sim.PortPath()));
    debug.Item<QComboBox>(CVexloDlg::IDC_POWER)->setCurrentIndex(2);
    auto *keyTest = debug.Item<QPushButton>(CVexloDlg::IDC_KEY_TEST);
    debug.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyTest->isEnabled(); }, kWaitMs));
    ASSERT_LT(clock.elapsed(), qint64(kFirstPress * 1000) - 1500) << "the run took too long to start";
    CKeyTestDlg *dlg = debug.keyTestDialog();
    QSignalSpy done(dlg, &CKeyTestDlg::keyTestDone);
    keyTest->click();
    ASSERT_TRUE(done.wait(int(kFirstPress + 6 * kPressPeriod) * 1000 + 30000));
    const KeyTestResults results = dlg->Test().Results();
    ASSERT_EQ(results.testedCount, 2);
    const int tuned[] = {2 * results.results[0] / 5, 2 * results.results[1] / 5};
    ASSERT_NEAR(tuned[0], 60, 3);
    ASSERT_NE(QString::number(tuned[1]), templateSix);

    // The write-back into a copy of the template, named as the export names it.
    QTemporaryDir project;
    const QString header = project.filePath("QZK2316_TOUCH_LIB_CFG.H");
    ASSERT_TRUE(QFile::copy(m_dir->filePath("Data/QZK2316_TOUCH_LIB_CFG.H"), header));
    QSignalSpy written(dlg, &CKeyTestDlg::writeBackFinished);
    m_answers << header;
    qobject_cast<QPushButton *>(dlg->GetDlgItem(CKeyTestDlg::IDC_SAVE))->click();
    ASSERT_TRUE(written.count() == 1 || written.wait(kWaitMs));
    EXPECT_EQ(m_said, QStringList{"保存阈值成功!\n" + QDir::toNativeSeparators(header) +
                                  "：已写入 2 个通道的阈值。\n配置页已更新：芯片 QZK2316 的阈值已改为写入的值。"});
    m_said.clear();
    const QByteArray tunedFile = ReadFile(header);
    qobject_cast<QPushButton *>(dlg->GetDlgItem(CKeyTestDlg::IDC_CLOSE))->click();
    debug.OnMainWindowClosing();

    // The page shows what the header now holds.
    for (int k = 0; k < 2; ++k) {
        const int n = k == 0 ? 3 : 6;
        EXPECT_EQ(page.ThresholdEdit(n)->text(), QString::number(tuned[k]));
        EXPECT_TRUE(page.ChannelBox(n)->isChecked());
        EXPECT_EQ(record().ChannelThreshold[size_t(n)], tuned[k]);
    }

    // Exported to the same file: nothing differs, nothing is asked, nothing lost.
    exportTo(header);
    EXPECT_TRUE(m_questions.isEmpty()) << m_questions.join('\n').toStdString();
    EXPECT_EQ(m_said, QStringList{"已导出到 " + QDir::toNativeSeparators(header)});
    EXPECT_EQ(ReadFile(header), tunedFile);
    m_said.clear();

    // The page now holds other values: the export lists them and asks; "否" keeps the file.
    page.ThresholdEdit(3)->setText("77");
    page.OnThresholdKillFocus(3);
    QTest::mouseClick(page.ChannelBox(8), Qt::LeftButton);
    m_questionAnswers << false;
    exportTo(header);
    const QString question = QDir::toNativeSeparators(header) + " 已存在，其中有 2 个数值与将要导出的不同：\n"
                             "  TK3 阈值：文件中 " + QString::number(tuned[0]) + "，导出 77\n"
                             "  TK8 使能：文件中 0，导出 1\n\n"
                             "要替换它吗？选“否”则文件保持原样。";
    EXPECT_EQ(m_questions, QStringList{question});
    EXPECT_EQ(m_said, QStringList{"未导出，" + QDir::toNativeSeparators(header) + " 保持原样。"});
    EXPECT_EQ(ReadFile(header), tunedFile);

    // "是" replaces them, and only them.
    m_questions.clear();
    m_said.clear();
    exportTo(header);
    EXPECT_EQ(m_questions, QStringList{question});
    QByteArray expected = tunedFile;
    expected.replace("#define TKLib_TK3_F_THRESHOLD     " + QByteArray::number(tuned[0]),
                     "#define TKLib_TK3_F_THRESHOLD     77");
    expected.replace("#define EnTk8                 0", "#define EnTk8                 1");
    EXPECT_EQ(ReadFile(header), expected);
}

// What cannot be compared is said, and the file stays: another chip's
// header (asked about, "否"), and what is no file to read.
TEST_F(WriteBackExport, AnExportOntoWhatCannotBeComparedSaysSoAndWritesNothing)
{
    open();
    selectChip("QZK2316");
    QTemporaryDir project;
    const QString other = project.filePath("QZK1208_TOUCH_LIB_CFG.INC");
    ASSERT_TRUE(QFile::copy(m_dir->filePath("Data/QZK1208_TOUCH_M0_LIB_CFG.INC"), other));
    const QByteArray otherBytes = ReadFile(other);
    m_questionAnswers << false;
    exportTo(other);
    EXPECT_EQ(m_questions, QStringList{QDir::toNativeSeparators(other) +
                                       " 已存在，但不是这个芯片的配置文件：它的文件名属于芯片 QZK1208。\n\n"
                                       "要替换它吗？选“否”则文件保持原样。"});
    EXPECT_EQ(ReadFile(other), otherBytes);
    m_said.clear();
    m_questions.clear();

    for (const HostileCase &c : HostileCases()) {
        SCOPED_TRACE(c.name);
        const QString target = project.filePath(QStringLiteral("%1/QZK2316_TOUCH_LIB_CFG.H").arg(int(c.kind)));
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(MakeHostile(c.kind, target, "#define EnTk3 1\n"));
        const QFileInfo before(target);
        {
            WithoutFileOverride asUser; // so the unreadable file is unreadable to root too
            exportTo(target);
        }
        EXPECT_TRUE(m_questions.isEmpty());
        ASSERT_EQ(m_said.size(), 1);
        EXPECT_TRUE(m_said[0].contains(target) && m_said[0].contains(c.reason) &&
                    m_said[0].endsWith("未导出，文件保持原样。"))
            << m_said[0].toStdString();
        const QFileInfo after(target);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.size(), before.size());
        m_said.clear();
        ::chmod(QFile::encodeName(target).constData(), 0644);
    }
}
