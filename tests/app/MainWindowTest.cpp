#include "acquisition/CVexloDlg.h"
#include "app/CKelvraApp.h"
#include "app/CKelvraDlg.h"
#include "chipconfig/CTouchKeyToolDlg.h"
#include "chipconfig/ChipTable.h"
#include "chipconfig/ImportedConfigPath.h"
#include "platform/CTabCtrl.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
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
    EXPECT_EQ(dlg.configPage()->parentWidget(), dlg.tabControl());
    EXPECT_EQ(dlg.debugPage()->parentWidget(), dlg.tabControl());

    const auto menus = dlg.menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "文件");
    EXPECT_EQ(menus[1]->text(), "帮助");
    QStringList fileItems;
    for (QAction *a : fileMenu(dlg)->actions())
        fileItems << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(fileItems, (QStringList{"打开数据文件", "保存数据文件", "最近的运行", "-", "打开配置文件", "保存配置文件"}));
    EXPECT_EQ(dlg.commandAction(CKelvraDlg::ID_HELP_MANUAL)->text(), "触摸调试手册");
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

TEST_F(MainWindow, LayoutFillsTheClientArea)
{
    CKelvraDlg dlg;
    dlg.OnSize(800, 600);
    EXPECT_EQ(dlg.tabControl()->geometry(), QRect(0, 5, 800, 595));
    EXPECT_EQ(dlg.configPage()->geometry(), QRect(0, 20, 800, 575));
    EXPECT_EQ(dlg.debugPage()->geometry(), QRect(0, 20, 800, 575));
}

TEST_F(MainWindow, FixedSizeUntilMaximised)
{
    CKelvraDlg dlg;
    dlg.show();
    const QSize normal = dlg.size();
    EXPECT_EQ(dlg.minimumSize(), normal);
    EXPECT_EQ(dlg.maximumSize(), normal);
    EXPECT_EQ(normal.width(), dlg.MapDialogRect(0, 0, 683, 461).width());
    dlg.showMaximized();
    EXPECT_EQ(dlg.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    dlg.showNormal();
    EXPECT_EQ(dlg.maximumSize(), normal);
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
    QSettings settings;
    settings.setValue("RawData/MIN", 5);
    EXPECT_EQ(QSettings().value("RawData/MIN").toInt(), 5);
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
