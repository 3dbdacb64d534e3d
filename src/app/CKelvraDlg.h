#pragma once

#include "platform/CDialogEx.h"

#include <QElapsedTimer>

#include <functional>

class CTabCtrl;
class CTouchKeyToolDlg;
class CVexloDlg;
class QAction;
class QMenu;
class QKeySequence;
class QMenuBar;
class QScrollArea;
class QStatusBar;

// The main window: a tab control with the configuration and debugging pages, and
// the menu whose file commands act on the debugging page.
class CKelvraDlg : public CDialogEx
{
    Q_OBJECT
public:
    static constexpr int IDD = 102;
    static constexpr int IDC_TAB = 1000;
    static constexpr int IDR_MENU = 137;
    static constexpr int ID_FILE_OPEN_DATA = 57601;
    static constexpr int ID_FILE_SAVE_DATA = 57603;
    static constexpr int ID_OPEN_SETTINGS = 32777;
    static constexpr int ID_SAVE_SETTINGS = 32778;
    static constexpr int ID_HELP_MANUAL = 32780;
    static constexpr int ID_APP_EXIT = 57665;
    static constexpr int kPageTopOffset = 20;

    static const QString kManualFileName;

    explicit CKelvraDlg(QWidget *parent = nullptr);

    CTabCtrl *tabControl() const { return m_tab; }
    CTouchKeyToolDlg *configPage() const { return m_configPage; }
    CVexloDlg *debugPage() const { return m_debugPage; }
    QMenuBar *menuBar() const { return m_menuBar; }
    QMenu *fileMenu() const { return m_fileMenu; }
    // Along the window's bottom edge, outside the scrolled pages: it holds the
    // debugging page's status line, in sight on any screen.
    QStatusBar *statusBar() const { return m_statusBar; }
    // The scrolling frame of each page: a window smaller than the pages'
    // layout scrolls the page instead of cutting it off.
    QScrollArea *configScroll() const { return m_configScroll; }
    QScrollArea *debugScroll() const { return m_debugScroll; }
    // The size the window opens with: the dialog's own size, or the screen's
    // working area where that is smaller.
    QSize normalSize() const { return m_normalSize; }
    // The menu command with the given id, or null.
    QAction *commandAction(int id) const;

    // The manual in the given program folder (ProgramFolder()).
    static QString ManualPath(const QString &folder);

    // Opens at the normal size where the working area of the screen allows,
    // smaller where it does not (the pages scroll), centred in that area. The
    // window manager's frame (title bar, borders) is counted once it is known.
    void FitToScreen(const QRect &available, const QMargins &frame = QMargins());

    // Lays the client area (below the menu bar) out for cx x cy pixels.
    void OnSize(int cx, int cy);
    // Enables the four file commands exactly while "测试" is selected.
    void UpdateFileCommands();
    void OnTabSelChange(int index);
    void OnHelpManual();
    // "最近的运行": the newest ten journals, then the budget setting.
    QMenu *recentRunsMenu() const { return m_recentRuns; }
    void FillRecentRunsMenu();
    // Ctrl+Q: closes the window, asking first while a live run or a recording
    // would end with it.
    void OnAppExit();

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    QAction *addCommand(QMenu *menu, int id, const QString &text);
    void addKey(const QKeySequence &key, const std::function<void()> &handler);
    void showDebugPage();
    void refitToFrame();

    CTouchKeyToolDlg *m_configPage = nullptr;
    CVexloDlg *m_debugPage = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QMenu *m_fileMenu = nullptr;
    QScrollArea *m_configScroll = nullptr;
    QScrollArea *m_debugScroll = nullptr;
    QWidget *m_client = nullptr;
    CTabCtrl *m_tab = nullptr;
    QSize m_normalSize;
    bool m_fitted = false;
    // Until the window manager has framed the window (a few seconds at most):
    // the frame it adds is counted then, and the window fitted again.
    QElapsedTimer m_awaitingFrame;
    QList<QAction *> m_commands;
    QMenu *m_recentRuns = nullptr;
};
