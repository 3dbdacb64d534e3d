#include "CKelvraDlg.h"

#include "platform/ProgramFolder.h"
#include "platform/MessageBox.h"
#include <QDir>
#include <QFileInfo>

#include "AppIcon.h"
#include "debugpage/CKeyTestDlg.h"
#include "debugpage/CVexloDlg.h"
#include "chipconfig/CTouchKeyToolDlg.h"
#include "chipconfig/ChipTable.h"
#include "chipconfig/ImportedConfigPath.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "platform/CTabCtrl.h"
#include "views/CWaveDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMoveEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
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
    layout->addWidget(m_client, 1);
    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(false);
    layout->addWidget(m_statusBar);

    buildMenu();

    // The catalogue is filled before either page exists.
    QStringList skippedChips;
    LoadChipDefinitions(&skippedChips);

    m_tab = Place(new CTabCtrl(m_client), IDC_TAB, 1, 3, 690, 464);
    m_tab->InsertItem(0, QStringLiteral("配置"));
    m_tab->InsertItem(1, QStringLiteral("测试"));
    // The dialog's size, and the pages' size within it: the pages never lay
    // out smaller than that; a smaller window scrolls them.
    const QSize client = MapDialogRect(0, 0, 683, 461).size();
    m_normalSize = QSize(client.width(),
                         client.height() + m_menuBar->sizeHint().height() + m_statusBar->sizeHint().height());
    const QSize pageSize(client.width(), client.height() - 5 - CTabCtrl::kItemStripHeight);

    auto scrolling = [this, pageSize](CDialogEx *page) {
        auto *area = new QScrollArea(m_tab);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        page->setMinimumSize(pageSize);
        area->setWidget(page);
        area->setGeometry(m_tab->PageRect());
        return area;
    };
    m_configPage = new CTouchKeyToolDlg(m_tab);
    m_configScroll = scrolling(m_configPage);
    m_debugPage = new CVexloDlg(m_tab);
    m_debugScroll = scrolling(m_debugPage);
    // The status line leaves the scrolled page for the window's status bar.
    m_statusBar->addWidget(m_debugPage->statusLine(), 1);
    connect(m_tab, &CTabCtrl::selectionChanged, this, &CKelvraDlg::OnTabSelChange);
    // The live charts' threshold lines show what "配置" holds for its chip.
    auto tellThresholds = [this] {
        const QString name = m_configPage->SelectedChipName();
        const ChipDefinition chip = name.isEmpty() ? ChipDefinition{} : ChipTable::instance().lookup(name);
        m_debugPage->waveView()->SetConfiguredThresholds(name.isEmpty() ? nullptr : &chip);
    };
    connect(m_configPage, &CTouchKeyToolDlg::channelsChanged, this, tellThresholds);
    tellThresholds();

    m_tab->SetCurSel(0);
    m_configScroll->show();
    m_debugScroll->hide();
    UpdateFileCommands();
    if (!skippedChips.isEmpty())
        OpenMessage(this, SkippedChipsMessage(skippedChips));

    // Maximisable and free to be made smaller than the layout: the window
    // manager offers no maximise box to a window whose size is fixed.
    setMinimumSize(320, 240);
    resize(m_normalSize);
}

void CKelvraDlg::FitToScreen(const QRect &available, const QMargins &frame)
{
    m_awaitingFrame.invalidate(); // fitted now, to this area
    if (available.isEmpty())
        return;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const QSize size = m_normalSize.boundedTo(QSize(available.width() - frameWidth, available.height() - frameHeight))
                           .expandedTo(minimumSize());
    resize(size);
    // A window's position is its frame's: the whole frame centred, its title
    // bar never above the area.
    const QPoint corner(available.x() + std::max(0, (available.width() - size.width() - frameWidth) / 2),
                        available.y() + std::max(0, (available.height() - size.height() - frameHeight) / 2));
    move(corner);
}

void CKelvraDlg::showEvent(QShowEvent *event)
{
    if (!m_fitted && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        m_fitted = true;
        if (QScreen *display = screen())
            FitToScreen(display->availableGeometry());
        // The frame is the window manager's and comes after the window is
        // shown; whichever of these sees it first fits the window again.
        m_awaitingFrame.start();
        for (int ms : {100, 500, 1500})
            QTimer::singleShot(ms, this, &CKelvraDlg::refitToFrame);
    }
    CDialogEx::showEvent(event);
}

void CKelvraDlg::moveEvent(QMoveEvent *event)
{
    CDialogEx::moveEvent(event);
    refitToFrame();
}

void CKelvraDlg::resizeEvent(QResizeEvent *event)
{
    CDialogEx::resizeEvent(event);
    refitToFrame();
}

void CKelvraDlg::refitToFrame()
{
    if (!m_awaitingFrame.isValid() || !isVisible())
        return;
    if (m_awaitingFrame.elapsed() > 3000 || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        m_awaitingFrame.invalidate(); // the user's from here on
        return;
    }
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    if (frame.isNull())
        return; // not framed yet
    m_awaitingFrame.invalidate();
    QScreen *display = screen();
    if (display && !display->availableGeometry().contains(outer))
        FitToScreen(display->availableGeometry(), frame);
}

void CKelvraDlg::buildMenu()
{
    QMenu *file = m_menuBar->addMenu(QStringLiteral("文件(&F)"));
    m_fileMenu = file;
    addCommand(file, ID_FILE_OPEN_DATA, QStringLiteral("打开数据文件(&O)"))->setShortcut(QKeySequence::Open);
    addCommand(file, ID_FILE_SAVE_DATA, QStringLiteral("保存数据文件(&S)"))->setShortcut(QKeySequence::Save);
    m_recentRuns = file->addMenu(QStringLiteral("最近的运行(&R)"));
    connect(m_recentRuns, &QMenu::aboutToShow, this, &CKelvraDlg::FillRecentRunsMenu);
    file->addSeparator();
    addCommand(file, ID_OPEN_SETTINGS, QStringLiteral("打开配置文件(&P)"));
    addCommand(file, ID_SAVE_SETTINGS, QStringLiteral("保存配置文件(&C)"));
    file->addSeparator();
    QAction *exit = addCommand(file, ID_APP_EXIT, QStringLiteral("退出(&X)"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The items follow the tab when the menu opens, as well as on every tab change.
    connect(file, &QMenu::aboutToShow, this, &CKelvraDlg::UpdateFileCommands);

    QMenu *help = m_menuBar->addMenu(QStringLiteral("帮助(&H)"));
    addCommand(help, ID_HELP_MANUAL, QStringLiteral("触摸调试手册(&M)"));
    // The menu's shortcuts work while the menu is closed too; Ctrl+O and Ctrl+S
    // have window keys of their own (below), since the items they show are
    // greyed on "配置" and a greyed item takes no key.
    for (int id : {ID_FILE_OPEN_DATA, ID_FILE_SAVE_DATA})
        commandAction(id)->setShortcutContext(Qt::WidgetShortcut);
    for (QAction *command : m_commands)
        if (command->shortcutContext() != Qt::WidgetShortcut)
            addAction(command);

    // The debugging page's buttons from anywhere in the window, shown first;
    // a button that is greyed takes no key either.
    auto pressOnDebugPage = [this](int id) {
        auto *button = m_debugPage->Item<QPushButton>(id);
        if (!button || !m_debugPage->isEnabled() || !button->isEnabled())
            return;
        showDebugPage();
        button->click();
    };
    addKey(Qt::Key_F5, [pressOnDebugPage] { pressOnDebugPage(CVexloDlg::IDC_START_STOP); });
    addKey(Qt::Key_F6, [pressOnDebugPage] { pressOnDebugPage(CVexloDlg::IDC_PAUSE); });
    // As F5 does, these switch to "测试" and act there.
    addKey(QKeySequence::Open, [this] {
        showDebugPage();
        m_debugPage->OnOpenDataFile();
    });
    addKey(QKeySequence::Save, [this] {
        showDebugPage();
        m_debugPage->OnSaveDataFile();
    });

    connect(commandAction(ID_FILE_OPEN_DATA), &QAction::triggered, this,
            [this] { m_debugPage->OnOpenDataFile(); });
    connect(commandAction(ID_FILE_SAVE_DATA), &QAction::triggered, this,
            [this] { m_debugPage->OnSaveDataFile(); });
    connect(commandAction(ID_OPEN_SETTINGS), &QAction::triggered, this,
            [this] { m_debugPage->OnOpenSettingsFile(); });
    connect(commandAction(ID_SAVE_SETTINGS), &QAction::triggered, this,
            [this] { m_debugPage->OnSaveSettingsFile(); });
    connect(commandAction(ID_HELP_MANUAL), &QAction::triggered, this, &CKelvraDlg::OnHelpManual);
    connect(exit, &QAction::triggered, this, &CKelvraDlg::OnAppExit);
}

void CKelvraDlg::addKey(const QKeySequence &key, const std::function<void()> &handler)
{
    auto *shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, handler);
}

void CKelvraDlg::showDebugPage()
{
    if (m_tab->GetCurSel() != 1) {
        m_tab->SetCurSel(1);
        OnTabSelChange(1);
    }
}

void CKelvraDlg::OnAppExit()
{
    const bool live = m_debugPage->isLive() || m_debugPage->runActive() || m_debugPage->isBusy();
    if (live) {
        const QString text = m_debugPage->dataFilePath().isEmpty()
            ? QStringLiteral("调试正在进行。退出将停止调试，表格和曲线中的数据不再保留。\n确定要退出吗？")
            : QStringLiteral("调试正在进行，数据正记录到 %1。退出将停止调试和记录。\n确定要退出吗？")
                  .arg(QDir::toNativeSeparators(m_debugPage->dataFilePath()));
        if (!AskYesNo(this, text))
            return;
    }
    close();
}

void CKelvraDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape would end the program at once, with a run's history or an
    // unexported configuration in it; only the close box and Ctrl+Q close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    CDialogEx::keyPressEvent(event);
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
    m_debugPage->FillRecentRunsMenu(m_recentRuns);
}

void CKelvraDlg::OnTabSelChange(int index)
{
    m_configScroll->setVisible(index == 0);
    m_debugScroll->setVisible(index == 1);
    if (index == 1) // the tuning report names the chip chosen on "配置"
        m_debugPage->keyTestDialog()->SetChip(
            QStringLiteral("%1 %2").arg(m_configPage->SelectedChipName(), m_configPage->PackageList()->currentText()).trimmed());
    UpdateFileCommands();
}

void CKelvraDlg::OnSize(int cx, int cy)
{
    if (!m_tab)
        return;
    m_tab->setGeometry(0, 5, cx, cy - 5);
    const QRect pages = m_tab->PageRect();
    for (QScrollArea *area : {m_configScroll, m_debugScroll})
        if (area)
            area->setGeometry(pages);
}

bool CKelvraDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        OnSize(m_client->width(), m_client->height());
    return CDialogEx::eventFilter(watched, event);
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
