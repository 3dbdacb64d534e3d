#include "debugpage/CKeyTestDlg.h"
#include "debugpage/CVexloDlg.h"
#include "app/CKelvraApp.h"
#include "app/CKelvraDlg.h"
#include "chipconfig/CTouchKeyToolDlg.h"
#include "chipconfig/ChipTable.h"
#include "chipconfig/ImportedConfigPath.h"
#include "platform/CTabCtrl.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "support/TestSupport.h"
#include "views/CWaveDlg.h"
#include "views/ThresholdLines.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteFile(m_folder, "Data/demo.cfg", "[General]\nChipID=7\n");
        SetProgramFolderForTesting(m_folder.path());
        ChipTable::instance().clear();
    }
    void TearDown() override { SetProgramFolderForTesting(QString()); }

    QTemporaryDir m_folder;
};

QMenu *fileMenu(CKelvraDlg &dlg)
{
    return dlg.menuBar()->actions().at(0)->menu();
}

bool fileCommandsEnabled(CKelvraDlg &dlg, bool expected)
{
    for (int id : {CKelvraDlg::ID_FILE_OPEN_DATA, CKelvraDlg::ID_FILE_SAVE_DATA,
                   CKelvraDlg::ID_OPEN_SETTINGS, CKelvraDlg::ID_SAVE_SETTINGS})
        if (dlg.commandAction(id)->isEnabled() != expected)
            return false;
    return dlg.recentRunsMenu()->menuAction()->isEnabled() == expected;
}

} // namespace

TEST_F(MainWindow, CaptionMenuAndTabs)
{
    ImportedConfigPath() = QStringLiteral("/somewhere/imported.h");
    CKelvraDlg dlg;
    EXPECT_TRUE(ImportedConfigPath().isEmpty());
    EXPECT_EQ(dlg.windowTitle(), "Kelvra");
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_EQ(dlg.GetDlgItem(CKelvraDlg::IDC_TAB), dlg.tabControl());
    EXPECT_EQ(dlg.tabControl()->tabBar()->tabText(0), "配置");
    EXPECT_EQ(dlg.tabControl()->tabBar()->tabText(1), "测试");
    EXPECT_EQ(dlg.configScroll()->parentWidget(), dlg.tabControl());
    EXPECT_EQ(dlg.debugScroll()->parentWidget(), dlg.tabControl());
    EXPECT_EQ(dlg.configScroll()->widget(), dlg.configPage());
    EXPECT_EQ(dlg.debugScroll()->widget(), dlg.debugPage());

    // Captions with their mnemonic, as the menu shows them ("文件(F)").
    const auto shown = [](const QAction *a) { return QString(a->text()).remove(u'&'); };
    const auto menus = dlg.menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(shown(menus[0]), "文件(F)");
    EXPECT_EQ(shown(menus[1]), "帮助(H)");
    QStringList fileItems;
    for (QAction *a : fileMenu(dlg)->actions())
        fileItems << (a->isSeparator() ? QStringLiteral("-") : shown(a) + u' ' + a->shortcut().toString());
    EXPECT_EQ(fileItems, (QStringList{"打开数据文件(O) Ctrl+O", "保存数据文件(S) Ctrl+S", "最近的运行(R) ", "-",
                                      "打开配置文件(P) ", "保存配置文件(C) ", "-", "退出(X) Ctrl+Q"}));
    EXPECT_EQ(shown(dlg.commandAction(CKelvraDlg::ID_HELP_MANUAL)), "触摸调试手册(M)");
    // The chip catalogue was read before the pages were made.
    EXPECT_EQ(ChipTable::instance().names(), QStringList{"DEMO"});
}

TEST_F(MainWindow, FileCommandsFollowTheSelectedTab)
{
    CKelvraDlg dlg;
    dlg.show();
    EXPECT_TRUE(dlg.configPage()->isVisible());
    EXPECT_FALSE(dlg.debugPage()->isVisible());
    EXPECT_TRUE(fileCommandsEnabled(dlg, false));

    // Opening the menu refreshes the items even when something else changed them.
    dlg.commandAction(CKelvraDlg::ID_FILE_OPEN_DATA)->setEnabled(true);
    emit fileMenu(dlg)->aboutToShow();
    EXPECT_TRUE(fileCommandsEnabled(dlg, false));

    // A user click on "测试".
    QTabBar *bar = dlg.tabControl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(dlg.tabControl()->GetCurSel(), 1);
    EXPECT_FALSE(dlg.configPage()->isVisible());
    EXPECT_TRUE(dlg.debugPage()->isVisible());
    emit fileMenu(dlg)->aboutToShow();
    EXPECT_TRUE(fileCommandsEnabled(dlg, true));

    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_TRUE(fileCommandsEnabled(dlg, false));
}

// Only the main window hears that it was minimised or restored; the debugging
// page must still change the reader's pace at once.
TEST_F(MainWindow, MinimisingAndRestoringSetTheReadersPaceAtOnce)
{
    CKelvraDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.tabControl()->SetCurSel(1);
    dlg.OnTabSelChange(1);
    const LiveRun &run = dlg.debugPage()->liveRun();
    EXPECT_TRUE(run.Prompt());
    dlg.showMinimized();
    EXPECT_FALSE(run.Prompt()) << "nobody watches a minimised window";
    dlg.showNormal();
    EXPECT_TRUE(run.Prompt()) << "restored: frames handed over as they come";
}

TEST_F(MainWindow, LayoutFillsTheClientArea)
{
    CKelvraDlg dlg;
    dlg.OnSize(800, 600);
    EXPECT_EQ(dlg.tabControl()->geometry(), QRect(0, 5, 800, 595));
    EXPECT_EQ(dlg.configScroll()->geometry(), QRect(0, 20, 800, 575));
    EXPECT_EQ(dlg.debugScroll()->geometry(), QRect(0, 20, 800, 575));
}

// The window manager offers maximise only when the minimum and maximum sizes
// differ; on a screen smaller than the dialog the window opens smaller and
// each page scrolls, its layout unchanged.
TEST_F(MainWindow, MaximisableAndScrollsOnASmallScreen)
{
    CKelvraDlg dlg;
    const QSize normal = dlg.normalSize();
    EXPECT_EQ(normal.width(), dlg.MapDialogRect(0, 0, 683, 461).width());
    EXPECT_EQ(dlg.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_LT(dlg.minimumWidth(), 400);
    EXPECT_LT(dlg.minimumHeight(), 300);

    struct Screen { QRect area; bool scrolls; };
    const Screen screens[] = {
        {QRect(0, 0, 1920, 1080), false},
        {QRect(0, 0, 1366, 768 - 40), true},   // a panel along the bottom
        {QRect(0, 0, 683, 384), true},         // 1366 x 768 at a 2x scale
    };
    dlg.show(); // fits the test's own (offscreen) screen first
    for (const Screen &screen : screens) {
        SCOPED_TRACE(screen.area.width());
        dlg.FitToScreen(screen.area);
        QCoreApplication::processEvents();
        EXPECT_LE(dlg.width(), screen.area.width());
        EXPECT_LE(dlg.height(), screen.area.height());
        EXPECT_TRUE(screen.area.contains(dlg.geometry().center()));
        QScrollArea *area = dlg.configScroll();
        const bool scrolls = area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0;
        EXPECT_EQ(scrolls, screen.scrolls);
        // The page keeps its layout: the export button is reached by
        // scrolling, not cut off or squeezed.
        EXPECT_GE(dlg.configPage()->height(),
                  normal.height() - dlg.menuBar()->sizeHint().height() - dlg.statusBar()->sizeHint().height() - 25);
        // The status line is the window's, along its bottom edge: in sight
        // without scrolling.
        QLabel *status = dlg.debugPage()->statusLine();
        EXPECT_EQ(status->parentWidget(), dlg.statusBar());
        EXPECT_EQ(dlg.statusBar()->geometry().bottom(), dlg.height() - 1);
        EXPECT_TRUE(dlg.statusBar()->isVisible());
        auto *exportButton = dlg.configPage()->GetDlgItem(CTouchKeyToolDlg::IDC_EXPORT);
        ASSERT_NE(exportButton, nullptr);
        area->ensureWidgetVisible(exportButton);
        const QRect onScreen(exportButton->mapTo(area->viewport(), QPoint(0, 0)), exportButton->size());
        EXPECT_TRUE(area->viewport()->rect().contains(onScreen)) << "export button out of reach";
    }
    dlg.showMaximized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindow, EscapeNeitherClosesTheWindowNorEndsTheProgram)
{
    CKelvraDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QSignalSpy finished(&dlg, &QDialog::finished);
    // On the window, on a control of each page, and with a page's control focused.
    QWidget *chipList = dlg.configPage()->GetDlgItem(CTouchKeyToolDlg::IDC_CHIP_LIST);
    ASSERT_NE(chipList, nullptr);
    for (QWidget *target : {static_cast<QWidget *>(&dlg), chipList,
                            static_cast<QWidget *>(dlg.configPage())}) {
        QTest::keyClick(target, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    dlg.tabControl()->SetCurSel(1);
    dlg.OnTabSelChange(1);
    QTest::keyClick(dlg.debugPage()->GetDlgItem(CVexloDlg::IDC_BAUD), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(finished.count(), 0);
    // The close box still closes it.
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(finished.count(), 1);
}

TEST(MainWindowManual, PathBesideTheExecutable)
{
    EXPECT_EQ(CKelvraDlg::ManualPath("C:\\tools"), QStringLiteral("C:\\tools\\触摸调试手册.pdf"));
    EXPECT_EQ(CKelvraDlg::ManualPath("/usr/share/kelvra"), QStringLiteral("/usr/share/kelvra/触摸调试手册.pdf"));
}

TEST(MainWindowProfile, KeyAndApplicationName)
{
    CKelvraApp::InitProfile();
    EXPECT_EQ(QCoreApplication::organizationName(), "应用程序向导生成的本地应用程序");
    EXPECT_EQ(QCoreApplication::applicationName(), "test_main_window");
}

TEST_F(MainWindow, SkippedChipDefinitionsAreListedOnceAtStartUp)
{
    QStringList messages;
    SetMessageHandlerForTesting([&](const QString &text) { messages << text; });
    const auto skippedMessages = [&] {
        return messages.filter(QStringLiteral("Chip definitions skipped"));
    };
    {
        CKelvraDlg clean;
        EXPECT_TRUE(skippedMessages().isEmpty()) << messages.join('\n').toStdString();
    }
    ChipTable::instance().clear();
    const QString pipe = m_folder.filePath("Data/PIPE.cfg");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray sections;
    for (int i = 0; i <= 16384; ++i)
        sections += "[S" + QByteArray::number(i) + "]\nk=1\n";
    const QString crowded = WriteFile(m_folder, "Data/CROWDED.cfg", sections);
    {
        CKelvraDlg dlg;
        QCoreApplication::processEvents();
        const QStringList shown = skippedMessages();
        ASSERT_EQ(shown.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(shown[0].contains(pipe + ": skipped: is a named pipe, not a regular file")) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(crowded + ": skipped: more than 16384 sections")) << shown[0].toStdString();
        EXPECT_EQ(ChipTable::instance().names(), QStringList{"DEMO"});
    }
    SetMessageHandlerForTesting({});
}

// Ctrl+O and Ctrl+S act from "配置" as F5 does: "测试" comes forward and its
// file dialog opens, exactly once (a key with two listeners does nothing).
TEST_F(MainWindow, FileKeysFromEitherPageOpenTheDebugPagesDialogOnce)
{
    std::vector<bool> saves;
    SetFileDialogHandlerForTesting([&](const FileDialogRequest &request) {
        saves.push_back(request.save);
        return QString();
    });
    SetMessageHandlerForTesting([](const QString &) {}); // the chip without a header
    CKelvraDlg dlg;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    struct Case {
        int tab;
        Qt::Key key; // with Ctrl
        bool save;
    };
    for (const Case &c : {Case{0, Qt::Key_O, false}, Case{0, Qt::Key_S, true}, Case{1, Qt::Key_O, false},
                          Case{1, Qt::Key_S, true}}) {
        dlg.tabControl()->SetCurSel(c.tab);
        dlg.OnTabSelChange(c.tab);
        saves.clear();
        QTest::keyClick(&dlg, c.key, Qt::ControlModifier);
        EXPECT_EQ(dlg.tabControl()->GetCurSel(), 1) << "from tab " << c.tab;
        EXPECT_TRUE(dlg.debugPage()->isVisible());
        EXPECT_EQ(saves, std::vector<bool>{c.save}) << "from tab " << c.tab;
    }
    SetMessageHandlerForTesting({});
    SetFileDialogHandlerForTesting({});
}

// The tuning report names the chip chosen on "配置": the main window tells the
// key test dialog when "测试" comes forward.
TEST_F(MainWindow, TheKeyTestReportNamesTheChipChosenOnTheConfigurationPage)
{
    for (const char *name : {"QZK2316.cfg", "QZK2316_TOUCH_LIB_CFG.H", "QZK2316_TOUCH_LIB_CFG.INC"})
        ASSERT_TRUE(QFile::copy(BundledProgramFolder() + "/Data/" + name, m_folder.filePath(QString("Data/") + name)));
    CKelvraDlg dlg;
    dlg.show();
    QTabBar *bar = dlg.tabControl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    CTouchKeyToolDlg *config = dlg.configPage();
    const int chip = config->ChipList()->findText("QZK2316");
    ASSERT_GE(chip, 0);
    config->ChipList()->setCurrentIndex(chip);
    config->OnChipSelChange();
    QComboBox *packages = config->PackageList();
    ASSERT_GE(packages->count(), 2);
    packages->setCurrentIndex(packages->count() - 1);
    config->OnPackageSelChange();
    const QString package = packages->currentText();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_EQ(dlg.tabControl()->GetCurSel(), 1);
    EXPECT_EQ(config->SelectedChipName(), "QZK2316");
    EXPECT_EQ(dlg.debugPage()->keyTestDialog()->ReportProject().chip, "QZK2316 " + package);
}

// The chip table owns the thresholds that "配置" shows; the live charts are
// told of every change, whoever made it.
TEST_F(MainWindow, TheLiveChartsDrawTheThresholdsTheConfigurationPageHolds)
{
    SetMessageHandlerForTesting([](const QString &) {}); // the demo chip has no header
    CKelvraDlg dlg;
    CTouchKeyToolDlg *config = dlg.configPage();
    const QString chip = config->SelectedChipName();
    ASSERT_FALSE(chip.isEmpty());
    const ChartThresholds &charts = dlg.debugPage()->waveView()->Thresholds().Values();
    using Choice = ChartThresholds::Choice;
    EXPECT_EQ(charts.For(3), Choice{});

    // A write-back into the chip's header.
    ChipDefinition record = ChipTable::instance().lookup(chip);
    record.ChannelAvailable[3] = 1;
    record.ChannelEnabled[3] = 1;
    record.ChannelThreshold[3] = 77;
    ChipTable::instance().storeAndTell(chip, record);
    EXPECT_EQ(charts.For(3), (Choice{ChartThresholds::Source::Configured, 77}));
    // Typed on the page; one out of the chip's range is not taken.
    config->ThresholdEdit(3)->setText(QStringLiteral("88"));
    config->OnThresholdKillFocus(3);
    EXPECT_EQ(charts.For(3), (Choice{ChartThresholds::Source::Configured, 88}));
    config->ThresholdEdit(3)->setText(QStringLiteral("300"));
    config->OnThresholdKillFocus(3);
    EXPECT_EQ(charts.For(3), (Choice{ChartThresholds::Source::Configured, 88}));
    // A channel turned off on the page has no threshold to draw.
    config->ChannelBox(3)->setChecked(false);
    config->OnChannelClicked(3);
    EXPECT_EQ(charts.For(3), Choice{});
    SetMessageHandlerForTesting({});
}
