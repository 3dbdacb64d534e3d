// The key test dialog, fed sample sets made here, and its write-back.

#include "KeyTestRig.h"
#include "chipconfig/ChipTable.h"
#include "debugpage/CKeyTestDlg.h"
#include "platform/UserProfile.h"
#include "debugpage/ReportProjectDlg.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "support/FullDisk.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"
#include "views/ColorRefToQColor.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace KeyTestColour;

namespace {

// A write-back reports through writeBackFinished, which may already have fired by the time the
// click returns. Each wait therefore checks the spy's count first, and only otherwise waits up to
// 20 s.
constexpr int kWaitMs = 20000;

// Routes message boxes and file dialogs through handlers, so no modal window blocks a test.
// messages gathers every message text, fileRequests gathers each dialog's filters, and chosenFile
// is the answer the file dialog gives, with an empty string standing for Cancel.
class KeyTestDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageHandlerForTesting([this](const QString &text) { messages << text; });
        SetFileDialogHandlerForTesting([this](const FileDialogRequest &request) {
            fileRequests << request.filters.join(";;");
            return chosenFile;
        });
    }
    // Empty handlers bring back the normal dialogs, so later tests are not answered by this
    // fixture.
    void TearDown() override
    {
        SetMessageHandlerForTesting({});
        SetFileDialogHandlerForTesting({});
    }

    // Runs a whole test of two keys on the dialog: key 1 pressed with 40, 52
    // and 47, key 2 with `secondKey` three times (0: never pressed).
    void runTest(CKeyTestDlg &dlg, int16_t secondKey = 90, int32_t minimumThreshold = 30, int32_t frameType = -1)
    {
        // Channels 3 and 8 become key 1 and key 2. minimumThreshold is passed through so that
        // tests can provoke a write-back refusal.
        KeyTestRig rig({3, 8}, 50, 30, minimumThreshold);
        rig.set->frameType = frameType;
        // A frame type of -1 leaves the chip identifier at -1; any other frame type gives
        // identifier 0.
        rig.set->chipId = frameType < 0 ? -1 : 0;
        // Feeds n frames with `slot` at v and every other channel at 0, split into sets of at most
        // kMaxSamples.
        auto feed = [&](int slot, int16_t v, int n) {
            for (int done = 0; done < n;) {
                const int count = std::min(n - done, SampleSet::kMaxSamples);
                rig.set->sampleCount = count;
                for (int j = 0; j < count; ++j)
                    for (int s = 0; s < rig.set->channelCount; ++s)
                        rig.set->differenceValues[s][j] = s == slot ? v : 0;
                dlg.OnSampleSet(*rig.set, rig.keyMap);
                done += count;
            }
        };
        // Prepared with no port or rate, so every limit counts in frames.
        dlg.PrepareNewTest();
        // 128 quiet frames for the noise measurement, where the noise is exactly 0.
        feed(0, 0, 128);
        // Each press lasts 128 frames and is followed by 150 quiet frames. Key 1's touch change is
        // the largest of the three, 52.
        for (int16_t v : {40, 52, 47}) {
            feed(0, v, 128);
            feed(0, 0, 150);
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            // With secondKey 0, each of key 2's attempts is 2500 quiet frames instead of a
            // 128-frame press.
            feed(1, secondKey, secondKey ? 128 : 2500);
            feed(1, 0, 150);
        }
    }

    static QPushButton *button(CKeyTestDlg &dlg, int id) { return dlg.Item<QPushButton>(id); }
    // Reads one cell of the results table through its model in the given role, so colours, fonts
    // and alignment can be checked as well as text.
    static QVariant cell(CKeyTestDlg &dlg, int row, int column, int role = Qt::DisplayRole)
    {
        QAbstractItemModel *model = dlg.ResultTable()->model();
        return model->data(model->index(row, column), role);
    }
    // Clicks "打开文件并保存阈值" and picks `path` in the file dialog.
    void saveInto(CKeyTestDlg &dlg, const QString &path)
    {
        chosenFile = path;
        button(dlg, CKeyTestDlg::IDC_SAVE)->click();
    }

    // Page 0 extracts the whole PDF; any other page number restricts pdftotext to that single
    // page.
    static QString pdfText(const QString &path, int page = 0)
    {
        QProcess pdf;
        QStringList args = {"-layout"};
        if (page > 0)
            args << "-f" << QString::number(page) << "-l" << QString::number(page);
        pdf.start("pdftotext", args << path << "-");
        EXPECT_TRUE(pdf.waitForFinished(60000));
        return QString::fromUtf8(pdf.readAllStandardOutput());
    }

    QStringList messages;
    QStringList fileRequests;
    QString chosenFile;
};

} // namespace

TEST_F(KeyTestDialog, ControlsOfTheDialog)
{
    QWidget owner;
    CKeyTestDlg dlg(&owner);
    EXPECT_EQ(dlg.windowTitle(), "按键测试");
    // No close button ("关闭" tells the page); a maximise button, which
    // brings the window menu with it.
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
    // At least the Part's size, wider where the columns need it.
    EXPECT_GE(dlg.width(), dlg.MapDialogRect(0, 0, 427, 305).width());
    EXPECT_GE(dlg.height(), dlg.MapDialogRect(0, 0, 427, 305).height());
    EXPECT_FALSE(dlg.isVisible());

    QTableView *table = dlg.Item<QTableView>(CKeyTestDlg::IDC_RESULTS);
    ASSERT_TRUE(table);
    const char *headers[] = {"键值", "通道号", "当前预设阈值", "触摸变化值", "触摸建议值", "噪声最大值", "噪声最小值", "信噪比", "余量/串扰"};
    // Only the first seven columns have fixed widths; the SNR and margin/cross-talk columns are
    // sized to their content.
    const int widths[] = {50, 50, 100, 100, 100, 100, 100};
    ASSERT_EQ(table->model()->columnCount(), 9);
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(table->model()->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(headers[c]));
        if (c < 7)
            EXPECT_EQ(table->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 19);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(table->showGrid());
    EXPECT_TRUE(dlg.Item<QListWidget>(CKeyTestDlg::IDC_MESSAGES));

    auto *percent = dlg.Item<QComboBox>(CKeyTestDlg::IDC_PERCENT);
    ASSERT_EQ(percent->count(), 3);
    EXPECT_EQ(percent->itemText(0), "40%");
    EXPECT_EQ(percent->itemText(2), "60%");
    EXPECT_EQ(percent->currentIndex(), 0);
    // The combo box is editable, so a percentage can also be typed rather than picked.
    EXPECT_TRUE(percent->isEditable());
    EXPECT_EQ(button(dlg, CKeyTestDlg::IDC_SAVE)->text(), "打开文件并保存阈值");
    EXPECT_EQ(button(dlg, CKeyTestDlg::IDC_CLOSE)->text(), "关闭");

    // Once a test is prepared, the percentage and the write-back stay locked until it finishes.
    dlg.PrepareNewTest();
    EXPECT_FALSE(percent->isEnabled());
    EXPECT_FALSE(button(dlg, CKeyTestDlg::IDC_SAVE)->isEnabled());
}

TEST_F(KeyTestDialog, AFinishedTestShowsColouredCellsAndMessages)
{
    QWidget owner;
    CKeyTestDlg dlg(&owner);
    dlg.show();
    QSignalSpy done(&dlg, &CKeyTestDlg::keyTestDone);
    // Key 2 is never pressed, yet the test still finishes and signals keyTestDone exactly once.
    runTest(dlg, 0);
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(dlg.Item<QComboBox>(CKeyTestDlg::IDC_PERCENT)->isEnabled());
    EXPECT_TRUE(button(dlg, CKeyTestDlg::IDC_SAVE)->isEnabled());

    ASSERT_EQ(dlg.ResultTable()->model()->rowCount(), 2);
    EXPECT_EQ(cell(dlg, 0, 0).toString(), "Key1");
    // A touch of 52 at 40 % gives 52 × 40 / 100 = 20.8, shown as 20.
    EXPECT_EQ(cell(dlg, 0, 3).toString(), "52");
    EXPECT_EQ(cell(dlg, 0, 4).toString(), "20");
    EXPECT_EQ(cell(dlg, 1, 3).toString(), "未检测到");
    // COLORREF 0x00BBGGRR: 0x00ACCEE6 is red E6, green CE, blue AC.
    EXPECT_EQ(cell(dlg, 0, 0, Qt::BackgroundRole).value<QColor>(), QColor(0xE6, 0xCE, 0xAC));
    // An undetected key's touch cell is red.
    EXPECT_EQ(cell(dlg, 1, 3, Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(cell(dlg, 0, 5, Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
    EXPECT_EQ(cell(dlg, 0, 2, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_TRUE(cell(dlg, 0, 2, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(cell(dlg, 1, 4, Qt::BackgroundRole).isValid()); // nothing written there
    EXPECT_EQ(cell(dlg, 0, 6, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    QListWidget *list = dlg.MessageList();
    ASSERT_GT(list->count(), 10);
    // The calculating notice comes first, then the start sample; the green item follows them.
    EXPECT_EQ(list->item(0)->text(), "数据计算中，请稍后！");
    EXPECT_EQ(list->item(1)->text(), "测试起点：第 0 个样本"); // where a recording must start to agree
    EXPECT_EQ(list->item(2)->foreground().color(), QColor(Qt::green));
    EXPECT_EQ(list->item(list->count() - 1)->text(), "所有按键测试结束！");
    EXPECT_EQ(list->item(list->count() - 1)->foreground().color(), QColor(Qt::blue));
    QCoreApplication::processEvents();
    // The list keeps its newest message in view.
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());

    // A percentage change rewrites the suggestions only.
    const int lines = list->count();
    dlg.Item<QComboBox>(CKeyTestDlg::IDC_PERCENT)->setCurrentIndex(2);
    // At 60 %, 52 × 60 / 100 = 31.2 is shown as 31, while the touch change and the message count
    // stay the same.
    EXPECT_EQ(cell(dlg, 0, 4).toString(), "31");
    EXPECT_EQ(cell(dlg, 0, 3).toString(), "52");
    EXPECT_EQ(list->count(), lines);

    // A new start clears the list at once and the table with the first set.
    dlg.PrepareNewTest();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(KeyTestDialog, WriteBackChecksTheMinimumThenPatchesTheChosenFile)
{
    QTemporaryDir dir;
    // Three threshold defines with uneven spacing, one of them in hex. TK31 is not tested and must
    // keep its 120.
    const QByteArray header = "#define TKLib_TK3_F_THRESHOLD   120\n#define TKLib_TK8_F_THRESHOLD 0x40\n"
                              "#define TKLib_TK31_F_THRESHOLD 120\n";
    const QString path = WriteFile(dir, "TOUCH_LIB_CFG.H", header);
    QWidget owner;
    CKeyTestDlg dlg(&owner);
    dlg.show();
    // Minimum threshold 25, which key 1's 40 % suggestion of 20 falls below.
    runTest(dlg, 90, 25);
    // The spy starts after the test run, so only write-backs are counted.
    QSignalSpy finished(&dlg, &CKeyTestDlg::writeBackFinished);

    // 40 %: key 1 suggests 20, below 25: refused before any file dialog.
    button(dlg, CKeyTestDlg::IDC_SAVE)->click();
    // The refusal names the channel and comes before any file dialog or signal.
    EXPECT_EQ(messages, QStringList{"TK3阈值过低!"});
    EXPECT_TRUE(fileRequests.isEmpty());
    EXPECT_EQ(finished.count(), 0);

    // 50 %: 26 and 45.
    messages.clear();
    // At 50 % both suggestions clear the minimum of 25, so the file dialog opens with the .inc and
    // .h filter.
    dlg.Item<QComboBox>(CKeyTestDlg::IDC_PERCENT)->setCurrentIndex(1);
    saveInto(dlg, path);
    ASSERT_TRUE(finished.count() == 1 || finished.wait(kWaitMs));
    EXPECT_EQ(fileRequests, QStringList{"配置文件 (*.inc *.h)"});
    // The message names the file and counts the channels written, not the ones tested.
    EXPECT_EQ(messages, QStringList{"保存阈值成功!\n" + QDir::toNativeSeparators(path) + "：已写入 2 个通道的阈值。"});
    // Every line comes back ending in CR LF. The hex value becomes decimal, the padding before the
    // value is kept, and the untested TK31 keeps 120.
    EXPECT_EQ(ReadFile(path), QByteArray("#define TKLib_TK3_F_THRESHOLD   26\r\n#define TKLib_TK8_F_THRESHOLD 45\r\n"
                                         "#define TKLib_TK31_F_THRESHOLD 120\r\n"));
    // The dialog is enabled again once the write-back has finished.
    EXPECT_TRUE(dlg.isEnabled());

    // A header without the tested channels stays as it was.
    messages.clear();
    const QByteArray other = "#define TKLib_TK4_F_THRESHOLD 120\n";
    const QString wrong = WriteFile(dir, "OTHER.INC", other);
    saveInto(dlg, wrong);
    ASSERT_TRUE(finished.count() == 2 || finished.wait(kWaitMs));
    // With no tested channel in the header, the file is left byte for byte as it was, yet
    // writeBackFinished still fires.
    EXPECT_EQ(messages, QStringList{"打开的配置文件不正确!"});
    EXPECT_EQ(ReadFile(wrong), other);

    // Cancelling the file dialog does nothing.
    messages.clear();
    // An empty answer stands for Cancel: no message and no signal.
    saveInto(dlg, QString());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(finished.count(), 2);
}

// The chip table owns the configuration page's thresholds: a write-back into
// a chip's header hands it the written values, and says so. The report
// written afterwards shows what was written, at the write-back's percentage,
// beside the suggestion at the percentage now chosen.
TEST_F(KeyTestDialog, AWriteBackTellsTheChipTableAndTheReportShowsWhatWasWritten)
{
    ChipTable &table = ChipTable::instance();
    // ChipTable::instance() is shared by every test, so it is cleared here and again at the end.
    table.clear();
    ChipDefinition chip;
    chip.Threshold_Max = 255;
    // Channels 3 and 8 are available at 120, but only channel 3 is enabled, so enabling channel 8
    // can come only from the header.
    for (int n : {3, 8}) {
        chip.ChannelAvailable[size_t(n)] = 1;
        chip.ChannelThreshold[size_t(n)] = 120;
    }
    chip.ChannelEnabled[3] = 1;
    chip.ChannelThreshold[5] = 77; // no key: untouched
    // Two chips hold the same definition. The header's file name carries the first chip's name,
    // and only that chip may change.
    table.store("QZKW", chip);
    table.store("QZKX", chip);
    QStringList told;
    // The listener records each chip name that the table announces as changed.
    const int listener = table.addListener([&](const QString &name) { told << name; });

    QTemporaryDir dir;
    const QString path = WriteFile(dir, "qzkw_touch_lib_cfg.h",
                                   "#define EnTk3 1\n#define TKLib_TK3_F_THRESHOLD 120\n"
                                   "#define EnTk8 1\n#define TKLib_TK8_F_THRESHOLD 120\n");
    QWidget owner;
    CKeyTestDlg dlg(&owner);
    dlg.show();
    runTest(dlg); // key 1 (TK3) 52, key 2 (TK8) 90
    QSignalSpy finished(&dlg, &CKeyTestDlg::writeBackFinished);
    dlg.Item<QComboBox>(CKeyTestDlg::IDC_PERCENT)->setCurrentIndex(2); // 60 %: 31 and 54
    saveInto(dlg, path);
    ASSERT_TRUE(finished.count() == 1 || finished.wait(kWaitMs));
    ASSERT_EQ(messages.size(), 1);
    // The success message gains a second line saying that the configuration page's chip took the
    // written values.
    EXPECT_EQ(messages[0], "保存阈值成功!\n" + QDir::toNativeSeparators(path) +
                               "：已写入 2 个通道的阈值。\n配置页已更新：芯片 QZKW 的阈值已改为写入的值。");
    EXPECT_EQ(told, QStringList{"QZKW"});
    // The expected chip is the old one with channels 3 and 8 at 31 and 54; channel 5 keeps its 77
    // because no key is on it.
    ChipDefinition expected = chip;
    expected.ChannelThreshold[3] = 31;
    expected.ChannelThreshold[8] = 54;
    expected.ChannelEnabled[8] = 1; // as the header has it
    EXPECT_EQ(table.lookup("QZKW"), expected);
    // The other chip is untouched.
    EXPECT_EQ(table.lookup("QZKX"), chip);
    // The listener captures local variables by reference, so it is removed before they go out of
    // scope.
    table.removeListener(listener);

    // The report at 40 %: suggestions 20 and 36, written 31 and 54.
    dlg.Item<QComboBox>(CKeyTestDlg::IDC_PERCENT)->setCurrentIndex(0);
    messages.clear();
    chosenFile = dir.filePath("report.pdf");
    // The file dialog answers with the report path, and an empty message list means the PDF was
    // written without an error.
    button(dlg, CKeyTestDlg::IDC_REPORT)->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    QProcess pdf;
    pdf.start("pdftotext", {"-layout", chosenFile, "-"});
    ASSERT_TRUE(pdf.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdf.readAllStandardOutput());
    ASSERT_FALSE(text.isEmpty()) << "pdftotext found no text";
    // key, channel, touch, noise max, min, peak-to-peak, SNR, suggestion, written
    for (const QString &row : {QStringLiteral("Key1 +TK3 +52 +\\S+ +\\S+ +\\S+ +\\S+ +20 +31 "),
                               QStringLiteral("Key2 +TK8 +90 +\\S+ +\\S+ +\\S+ +\\S+ +36 +54 ")})
        EXPECT_TRUE(text.contains(QRegularExpression(row))) << row.toStdString() << "\n" << text.toStdString();
    // The details name the written header and the percentage it was written at, 60 %, while the
    // table rows show the 40 % suggestions.
    EXPECT_TRUE(text.contains(QRegularExpression("写回的配置文件 +\\S*qzkw_touch_lib_cfg.h（60%）")))
        << text.toStdString();
    // The report gives the start sample, 0 for a dialog fed from its first frame.
    EXPECT_TRUE(text.contains(QRegularExpression("测试起点 +第 0 个样本"))) << text.toStdString();
    table.clear();
}

// A typed percentage counts as typed; text that is no whole percentage from 1
// to 100 is refused before any file is touched (it used to write thresholds of 0).
TEST_F(KeyTestDialog, ATypedPercentageIsTakenAndAnythingElseRefused)
{
    QTemporaryDir dir;
    const QByteArray header = "#define TKLib_TK3_F_THRESHOLD 120\n#define TKLib_TK8_F_THRESHOLD 120\n";
    QWidget owner;
    CKeyTestDlg dlg(&owner);
    dlg.show();
    // The minimum threshold is 0, so only the percentage can refuse a write.
    runTest(dlg, 90, 0);
    QSignalSpy finished(&dlg, &CKeyTestDlg::writeBackFinished);
    auto *percent = dlg.Item<QComboBox>(CKeyTestDlg::IDC_PERCENT);

    struct Case
    {
        const char *typed;
        const char *tk3; // key 1's touch change is 52, key 2's 90; empty: refused
        const char *tk8;
    };
    // Accepted input is a whole number from 1 to 100, with an optional % and spaces around it. At
    // 45 %, 52 × 45 / 100 = 23.4 gives 23 and 90 × 45 / 100 = 40.5 gives 40. At 1 % both round
    // down to 0, which is still written.
    const Case cases[] = {
        {"45%", "23", "40"}, {" 45 % ", "23", "40"}, {"100", "52", "90"}, {"1%", "0", "0"},
        {"0%", "", ""},      {"101%", "", ""},       {"4.5%", "", ""},    {"-45%", "", ""},
        {"abc", "", ""},     {"", "", ""},           {"%", "", ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh header for each case, so each check reads only that case's write.
        const QString path = WriteFile(dir, QStringLiteral("cfg%1.h").arg(n++), header);
        messages.clear();
        fileRequests.clear();
        // setEditText types into the editable combo box without picking a listed item.
        percent->setEditText(QString::fromUtf8(c.typed));
        const int before = finished.count();
        saveInto(dlg, path);
        // An empty expected TK3 value marks a case that must be refused.
        if (*c.tk3 == 0) {
            EXPECT_EQ(messages, QStringList{CKeyTestDlg::kBadPercentText});
            EXPECT_TRUE(fileRequests.isEmpty()) << "refused before the file dialog";
            EXPECT_EQ(ReadFile(path), header);
            continue;
        }
        ASSERT_TRUE(finished.count() == before + 1 || finished.wait(kWaitMs));
        EXPECT_EQ(cell(dlg, 0, 4).toString(), c.tk3) << "the table follows the typed percentage";
        EXPECT_EQ(ReadFile(path), QByteArray("#define TKLib_TK3_F_THRESHOLD ") + c.tk3
                                      + "\r\n#define TKLib_TK8_F_THRESHOLD " + c.tk8 + "\r\n");
    }
}

// The header chosen for the write-back, when it is no file to read whole or
// the disk refuses the write: nothing changes, and the message names the file
// and the reason instead of "保存阈值成功!".
TEST_F(KeyTestDialog, AWriteBackThatCannotReadOrWriteSaysWhyAndKeepsTheHeader)
{
    QWidget owner;
    CKeyTestDlg dlg(&owner);
    dlg.show();
    runTest(dlg, 90, 0);
    QSignalSpy finished(&dlg, &CKeyTestDlg::writeBackFinished);
    // Longer once written with CR LF, so the full disk cannot take it in place either.
    const QByteArray header = "/* a */\n/* b */\n#define TKLib_TK3_F_THRESHOLD 120\n";

    // Each hostile kind gives a file at path and the reason text that its message must contain.
    for (const HostileCase &c : HostileCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("cfg.h");
        ASSERT_TRUE(MakeHostile(c.kind, path, header));
        messages.clear();
        const int before = finished.count();
        {
            WithoutFileOverride asUser;
            // The unreadable case is skipped when asUser reports that it is not ok; the other
            // kinds run regardless.
            if (c.kind == HostileKind::Unreadable && !asUser.ok())
                continue;
            saveInto(dlg, path);
            ASSERT_TRUE(finished.count() == before + 1 || finished.wait(kWaitMs));
        }
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(path) && messages[0].contains(c.reason)) << messages[0].toStdString();
    }

    // This half is skipped where no small file system can be mounted; the hostile cases above have
    // run by then.
    FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const QString full = disk.filePath("cfg.h");
    // locked becomes read-only (0555) after its header is written, so nothing new can be created
    // in it.
    QDir().mkpath(disk.filePath("locked"));
    const QString locked = disk.filePath("locked/cfg.h");
    for (const QString &path : {full, locked}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(header);
    }
    ::chmod(QFile::encodeName(disk.filePath("locked")).constData(), 0555);
    // The disk is filled after both headers exist, so neither can be rewritten at its larger CR LF
    // size.
    disk.Fill();
    // Each path expects its own reason text, and in both cases the header must come back
    // unchanged.
    for (auto [path, reason] : {std::pair{full, "No space left on device"}, {locked, "the disk is full"}}) {
        SCOPED_TRACE(path.toStdString());
        messages.clear();
        const int before = finished.count();
        {
            WithoutFileOverride asUser;
            saveInto(dlg, path);
            ASSERT_TRUE(finished.count() == before + 1 || finished.wait(kWaitMs));
        }
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(path) && messages[0].contains(reason)) << messages[0].toStdString();
        EXPECT_EQ(ReadFile(path), header);
    }
    ::chmod(QFile::encodeName(disk.filePath("locked")).constData(), 0755);
}

TEST_F(KeyTestDialog, CloseAndEscapeTellTheOwner)
{
    QWidget owner;
    CKeyTestDlg dlg(&owner);
    dlg.show();
    // acquisitionEnd is how the dialog tells its owner that it was closed.
    QSignalSpy closed(&dlg, &CKeyTestDlg::acquisitionEnd);
    button(dlg, CKeyTestDlg::IDC_CLOSE)->click();
    EXPECT_EQ(closed.count(), 1);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 2);
    QTest::keyClick(&dlg, Qt::Key_Return); // no OK: nothing happens
    EXPECT_EQ(closed.count(), 2);
    EXPECT_TRUE(dlg.isVisible()); // hiding is the owner's part
}

namespace {

// Clears the six report project fields saved in the user profile, so no test inherits fields that
// another test typed.
void ForgetReportProject()
{
    for (const char *field : {"project", "board", "customer", "operator", "firmware", "notes"})
        SetProfileValue(QStringLiteral("TuningReport/") + QLatin1String(field), QString());
}

} // namespace

TEST_F(KeyTestDialog, ItGrowsItsColumnsFitTheirContentsAndItsSizeIsKept)
{
    // Clears the saved dialog size so that the dialog opens at its default size.
    SetProfileValue("KeyTestDialog/size", QString());
    QWidget owner;
    QSize kept;
    {
        CKeyTestDlg dlg(&owner);
        dlg.show();
        runTest(dlg);
        QCoreApplication::processEvents();
        QTableView *table = dlg.ResultTable();
        ASSERT_EQ(table->model()->rowCount(), 2);
        // The margins column must hold text, so its width is measured with content in it.
        ASSERT_FALSE(cell(dlg, 0, KeyTestRun::MarginColumn).toString().isEmpty());
        int total = 0;
        // Each column must be at least as wide as its heading and its widest cell need.
        for (int c = 0; c < KeyTestRun::kColumns; ++c) {
            EXPECT_GE(table->columnWidth(c), table->horizontalHeader()->sectionSizeHint(c)) << c;
            EXPECT_GE(table->columnWidth(c), static_cast<QAbstractItemView *>(table)->sizeHintForColumn(c)) << c;
            total += table->columnWidth(c);
        }
        // Every column in view at the size it opens with: "余量/串扰" whole.
        EXPECT_LE(total, table->viewport()->width());
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);

        // Maximised and then restored, so the resize below starts from the normal state.
        dlg.showMaximized();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dlg.isMaximized());
        dlg.showNormal();
        QCoreApplication::processEvents();
        // 137 × 91 pixels more than the restored size; destroying the dialog must keep this size
        // in the profile.
        const QSize wanted = dlg.size() + QSize(137, 91);
        dlg.resize(wanted);
        QCoreApplication::processEvents();
        ASSERT_EQ(dlg.size(), wanted);
        kept = wanted;
        EXPECT_GT(table->height(), 0);
    }
    // A new dialog under the same profile opens at the kept size.
    CKeyTestDlg again(&owner);
    EXPECT_EQ(again.size(), kept);
    SetProfileValue("KeyTestDialog/size", QString());
}

TEST_F(KeyTestDialog, TheLimitsFollowTheMeasuredRateAndAreStatedInSeconds)
{
    QWidget owner;
    CKeyTestDlg dlg(&owner);
    auto *pacing = dlg.Item<QLabel>(CKeyTestDlg::IDC_PACING);
    ASSERT_TRUE(pacing);
    // At 830 frames/s: 1.28 s ≈ 1062 frames, 1.50 s = 1245 and 25.0 s = 20750.
    dlg.PrepareNewTest("/dev/ttyS0", "2000000", 830);
    EXPECT_EQ(dlg.Test().Pacing().attemptFrames, 20750);
    EXPECT_EQ(pacing->text(), "按住 1.28 秒，松开 1.50 秒，每次最长等待 25.0 秒；噪声测量 1.28 秒（830 帧/秒）");
    // At 50 frames/s, 128 frames are 2.56 s, 150 are 3.00 s and 2500 are 50.0 s. The noise
    // measurement takes as long as a press at both rates.
    dlg.PrepareNewTest("/dev/ttyS0", "9600", 50);
    EXPECT_EQ(dlg.Test().Pacing().attemptFrames, 2500);
    EXPECT_EQ(pacing->text(), "按住 2.56 秒，松开 3.00 秒，每次最长等待 50.0 秒；噪声测量 2.56 秒（50 帧/秒）");
}

// The report's first page, for a customer: the project's fields as the
// engineer gave them once, the chip chosen on "配置", and one row per key.
TEST_F(KeyTestDialog, TheReportsFirstPageHoldsTheProjectTheChipAndASummary)
{
    // Clears the saved fields first, so only what this test types can appear.
    ForgetReportProject();
    QWidget owner;
    {
        // Typed once in "报告信息..." ...
        CKeyTestDlg first(&owner);
        first.SetChip("QZKW SOP16");
        // click() runs the form modally and does not return until the form closes, so a zero-delay
        // timer fills the form from inside that event loop.
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<ReportProjectDlg *>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            form->ProjectEdit()->setText("门铃面板");
            form->BoardEdit()->setText("KB-2 rev C");
            form->CustomerEdit()->setText("青禾电器");
            form->OperatorEdit()->setText("李工");
            form->FirmwareEdit()->setText("v1.4.2");
            form->NotesEdit()->setPlainText("样机 3 号，外壳已装");
            form->accept();
        });
        first.Item<QPushButton>(CKeyTestDlg::IDC_REPORT_FIELDS)->click();
    }
    // ... and there in the next test's report.
    QTemporaryDir dir;
    // A second dialog, made after the first one is destroyed, can get the fields only from the
    // saved profile.
    CKeyTestDlg dlg(&owner);
    dlg.SetChip("QZKW SOP16");
    dlg.show();
    runTest(dlg, 90, 30, 2); // frame type 2 carries no chip identifier
    chosenFile = dir.filePath("report.pdf");
    button(dlg, CKeyTestDlg::IDC_REPORT)->click();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // Page 1 only. The frame rate reads 未知 because runTest prepares the test without a rate.
    const QString page = pdfText(chosenFile, 1);
    ASSERT_FALSE(page.isEmpty()) << "pdftotext found no text";
    for (const char *field : {"项目 +门铃面板", "电路板 +KB-2 rev C", "客户 +青禾电器", "测试人员 +李工",
                              "固件版本 +v1.4.2", "芯片（型号 / 封装） +QZKW SOP16", "备注 +样机 3 号，外壳已装",
                              "芯片标识 +设备未提供", "帧率 +未知"})
        EXPECT_TRUE(page.contains(QRegularExpression(QString::fromUtf8(field)))) << field << "\n" << page.toStdString();
    // key, touch change, suggestion, SNR, margins, cross-talk, verdict
    for (const char *row : {"Key1 \\(TK3\\) +52 +20 +\\S+ +\\S+ .*\\S+ +TK8 \\d+% +\\S*通过",
                            "Key2 \\(TK8\\) +90 +36 +\\S+ +\\S+ .*\\S+ +TK3 \\d+% +\\S*通过"})
        EXPECT_TRUE(page.contains(QRegularExpression(QString::fromUtf8(row)))) << row << "\n" << page.toStdString();
    // runTest gives frame type 2 the chip identifier 0, which must not appear as a hex value.
    EXPECT_FALSE(page.contains("0x0000")) << page.toStdString();
    // The pages after it as before: the details, then a page per key.
    EXPECT_TRUE(pdfText(chosenFile, 2).contains(QRegularExpression("写回的配置文件")));
    EXPECT_TRUE(pdfText(chosenFile, 3).contains("Key1（TK3）"));
    // Cleared again so that later tests start without these fields.
    ForgetReportProject();
}
