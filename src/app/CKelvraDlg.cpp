#include "CKelvraDlg.h"

#include "platform/ProgramFolder.h"
#include "platform/MessageBox.h"
#include <QDir>
#include <QFileInfo>

#include "AppIcon.h"
#include "acquisition/CVexloDlg.h"
#include "acquisition/RunJournalFolder.h"
#include "acquisition/RunJournalReader.h"
#include "acquisition/RunJournalText.h"
#include "chipconfig/CTouchKeyToolDlg.h"
#include "chipconfig/ImportedConfigPath.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "platform/CTabCtrl.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <QVBoxLayout>

const QString CKelvraDlg::kManualFileName = QStringLiteral("触摸调试手册.pdf");

namespace {
const char kCommandIdProperty[] = "commandId";
}

CKelvraDlg::CKelvraDlg(QWidget *parent) : CDialogEx(IDD, 9, parent, false)
{
    ImportedConfigPath().clear();

    setWindowTitle(QStringLiteral("Kelvra"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(AppIcon());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    m_client = new QWidget(this);
    m_client->installEventFilter(this);
    layout->addWidget(m_client);

    buildMenu();

    // The catalogue is filled before either page exists.
    QStringList skippedChips;
    LoadChipDefinitions(&skippedChips);

    m_tab = Place(new CTabCtrl(m_client), IDC_TAB, 1, 3, 690, 464);
    m_tab->InsertItem(0, QStringLiteral("配置"));
    m_tab->InsertItem(1, QStringLiteral("测试"));
    m_configPage = new CTouchKeyToolDlg(m_tab);
    m_debugPage = new CVexloDlg(m_tab);
    m_configPage->setGeometry(m_tab->PageRect());
    m_debugPage->setGeometry(m_tab->PageRect());
    connect(m_tab, &CTabCtrl::selectionChanged, this, &CKelvraDlg::OnTabSelChange);

    m_tab->SetCurSel(0);
    m_configPage->show();
    m_debugPage->hide();
    UpdateFileCommands();
    if (!skippedChips.isEmpty())
        OpenMessage(this, SkippedChipsMessage(skippedChips));

    // The dialog's size; it changes only by maximising and restoring.
    const QSize client = MapDialogRect(0, 0, 683, 461).size();
    m_normalSize = QSize(client.width(), client.height() + m_menuBar->sizeHint().height());
    setFixedSize(m_normalSize);
}

void CKelvraDlg::buildMenu()
{
    QMenu *file = m_menuBar->addMenu(QStringLiteral("文件"));
    addCommand(file, ID_FILE_OPEN_DATA, QStringLiteral("打开数据文件"));
    addCommand(file, ID_FILE_SAVE_DATA, QStringLiteral("保存数据文件"));
    m_recentRuns = file->addMenu(QStringLiteral("最近的运行"));
    connect(m_recentRuns, &QMenu::aboutToShow, this, &CKelvraDlg::FillRecentRunsMenu);
    file->addSeparator();
    addCommand(file, ID_OPEN_SETTINGS, QStringLiteral("打开配置文件"));
    addCommand(file, ID_SAVE_SETTINGS, QStringLiteral("保存配置文件"));
    // The items follow the tab when the menu opens, as well as on every tab change.
    connect(file, &QMenu::aboutToShow, this, &CKelvraDlg::UpdateFileCommands);

    QMenu *help = m_menuBar->addMenu(QStringLiteral("帮助"));
    addCommand(help, ID_HELP_MANUAL, QStringLiteral("触摸调试手册"));

    connect(commandAction(ID_FILE_OPEN_DATA), &QAction::triggered, this,
            [this] { m_debugPage->OnOpenDataFile(); });
    connect(commandAction(ID_FILE_SAVE_DATA), &QAction::triggered, this,
            [this] { m_debugPage->OnSaveDataFile(); });
    connect(commandAction(ID_OPEN_SETTINGS), &QAction::triggered, this,
            [this] { m_debugPage->OnOpenSettingsFile(); });
    connect(commandAction(ID_SAVE_SETTINGS), &QAction::triggered, this,
            [this] { m_debugPage->OnSaveSettingsFile(); });
    connect(commandAction(ID_HELP_MANUAL), &QAction::triggered, this, &CKelvraDlg::OnHelpManual);
}

QAction *CKelvraDlg::addCommand(QMenu *menu, int id, const QString &text)
{
    QAction *action = menu->addAction(text);
    action->setProperty(kCommandIdProperty, id);
    m_commands.append(action);
    return action;
}

QAction *CKelvraDlg::commandAction(int id) const
{
    for (QAction *a : m_commands)
        if (a->property(kCommandIdProperty).toInt() == id)
            return a;
    return nullptr;
}

void CKelvraDlg::UpdateFileCommands()
{
    const bool debugShown = m_tab && m_tab->GetCurSel() == 1;
    for (int id : {ID_FILE_OPEN_DATA, ID_FILE_SAVE_DATA, ID_OPEN_SETTINGS, ID_SAVE_SETTINGS})
        commandAction(id)->setEnabled(debugShown);
    m_recentRuns->menuAction()->setEnabled(debugShown);
}

void CKelvraDlg::FillRecentRunsMenu()
{
    m_recentRuns->clear();
    const QList<RunJournalSummary> runs = RecentRunJournals(RunJournalFolder(), 10);
    for (const RunJournalSummary &run : runs) {
        const QString path = run.path;
        QAction *item = m_recentRuns->addAction(RecentRunCaption(run));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { m_debugPage->OnOpenRecentRun(path); });
    }
    if (runs.isEmpty())
        m_recentRuns->addAction(QStringLiteral("（没有记录的运行）"))->setEnabled(false);
    m_recentRuns->addSeparator();
    connect(m_recentRuns->addAction(QStringLiteral("运行记录空间...")), &QAction::triggered, m_debugPage,
            &CVexloDlg::OnJournalBudget);
}

void CKelvraDlg::OnTabSelChange(int index)
{
    m_configPage->setVisible(index == 0);
    m_debugPage->setVisible(index == 1);
    UpdateFileCommands();
}

void CKelvraDlg::OnSize(int cx, int cy)
{
    if (!m_tab)
        return;
    m_tab->setGeometry(0, 5, cx, cy - 5);
    const QRect pages = m_tab->PageRect();
    if (m_configPage)
        m_configPage->setGeometry(pages);
    if (m_debugPage)
        m_debugPage->setGeometry(pages);
}

bool CKelvraDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        OnSize(m_client->width(), m_client->height());
    return CDialogEx::eventFilter(watched, event);
}

void CKelvraDlg::changeEvent(QEvent *event)
{
    CDialogEx::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (windowState() & Qt::WindowMaximized) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (!(windowState() & Qt::WindowMinimized)) {
        setFixedSize(m_normalSize);
    }
}

QString CKelvraDlg::ManualPath(const QString &folder)
{
    const QChar separator = folder.contains(u'\\') ? QChar(u'\\') : QChar(u'/');
    return folder.endsWith(separator) ? folder + kManualFileName : folder + separator + kManualFileName;
}

void CKelvraDlg::OnHelpManual()
{
    // A missing manual is not reported; a manual that nothing here can open
    // is, with where it lies, so that the user can take it elsewhere.
    const QString path = ManualPath(ProgramFolder());
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && QFileInfo::exists(path))
        ShowMessage(this, QStringLiteral("没有找到可以打开 PDF 文件的程序。\n手册位于：%1").arg(QDir::toNativeSeparators(path)));
}

void CKelvraDlg::done(int result)
{
    m_configPage->OnMainWindowClosing();
    m_debugPage->OnMainWindowClosing();
    CDialogEx::done(result);
}
