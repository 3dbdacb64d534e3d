// Renders the manual's pictures: one per control group, cut from the real main
// window offscreen (the configuration page, then the debugging page during a
// run against the device simulator), at most a page wide so that they read at
// 100 %.
//   manual-pictures <output folder>
#include "DeviceSimulator.h"
#include "support/SimulatorPage.h"
#include "debugpage/CVexloDlg.h"
#include "app/CKelvraApp.h"
#include "app/CKelvraDlg.h"
#include "chipconfig/CTouchKeyToolDlg.h"
#include "platform/CTabCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <cstdio>
#include <initializer_list>
#include <memory>

namespace {

// The width of a manual page's text at 96 dots per inch (A4 less its margins).
constexpr int kPageWidth = 650;

// Gives the widget's rectangle in the window's coordinates by mapping its top-left corner up to
// the window and keeping its size; Save uses this to find where each widget sits in the window's
// picture.
QRect Area(QWidget &window, QWidget *widget)
{
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

// The window's picture cut to the given widgets (plus room on the left for
// the captions beside them), scaled down when wider than a page.
bool Save(QWidget &window, const QImage &shot, const QList<QWidget *> &widgets, const QString &path,
          int leftRoom = 0, int maxWidth = kPageWidth)
{
    // A default QRect is null, and uniting a null rectangle with another yields the other, so the
    // first widget sets the cut and each later one widens it; widgets that are null are skipped,
    // so a list of only missing widgets leaves the cut empty.
    QRect cut;
    for (QWidget *w : widgets)
        if (w)
            cut |= Area(window, w);
    if (cut.isEmpty()) {
        std::fprintf(stderr, "manual-pictures: nothing to cut for %s\n", qPrintable(path));
        return false;
    }
    // Adds a 6-pixel border on every side, plus the extra room on the left: widgets spanning x 100
    // to 300 with leftRoom 70 give a cut from 24 to 306.
    cut.adjust(-6 - leftRoom, -6, 6, 6);
    // Clamps the cut to the grabbed picture, since the border or the left room can reach past the
    // window's edge.
    cut &= shot.rect();
    QImage picture = shot.copy(cut);
    // Keeps the aspect ratio: a cut 1300 pixels wide becomes 650, at half its height.
    if (picture.width() > maxWidth)
        picture = picture.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    return picture.save(path);
}

// Looks each id up as a T; ids with no widget give null entries, which Save skips.
template <class T> QList<QWidget *> Items(const CDialogEx &page, std::initializer_list<int> ids)
{
    QList<QWidget *> list;
    for (int id : ids)
        list.append(page.Item<T>(id));
    return list;
}

// Collects the widgets with consecutive ids first to first + count - 1, leaving out any id with no
// widget, so a group can be asked for by its first id and a generous count.
QList<QWidget *> Range(const CDialogEx &page, int first, int count)
{
    QList<QWidget *> list;
    for (int i = 0; i < count; ++i)
        if (QWidget *w = page.GetDlgItem(first + i))
            list.append(w);
    return list;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: manual-pictures <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    CKelvraApp::InitProfile();
    CKelvraDlg dlg;
    dlg.show();
    // Each picture is attempted even after one fails; any failure makes the exit status 1.
    bool ok = true;

    // The configuration page with a chip of 12 channels and options.
    dlg.tabControl()->tabBar()->setCurrentIndex(0);
    CTouchKeyToolDlg &config = *dlg.configPage();
    // Lets the shown window lay out and paint before it is grabbed.
    QTest::qWait(300);
    // One grab of the configuration page serves all six of its pictures.
    QImage shot = dlg.grab().toImage();
    ok &= Save(dlg, shot, Items<QWidget>(config, {CTouchKeyToolDlg::IDC_CHIP_LIST, CTouchKeyToolDlg::IDC_PACKAGE_LIST,
                                                  CTouchKeyToolDlg::IDC_USE_C, CTouchKeyToolDlg::IDC_M0,
                                                  CTouchKeyToolDlg::IDC_M1}),
               out.filePath("config-chip.png"), 70);
    QList<QWidget *> select = Range(config, CTouchKeyToolDlg::IDC_CHANNEL_FIRST, 32);
    select << config.GetDlgItem(CTouchKeyToolDlg::IDC_INVERT) << config.GetDlgItem(CTouchKeyToolDlg::IDC_SELECT_ALL);
    ok &= Save(dlg, shot, select, out.filePath("config-channel-select.png"), 70);
    QList<QWidget *> options = Range(config, CTouchKeyToolDlg::IDC_SLOT_LIST_FIRST, 3)
                               + Range(config, CTouchKeyToolDlg::IDC_SLOT_NUMBER_FIRST, 3)
                               + Range(config, CTouchKeyToolDlg::IDC_SLOT_LABEL_FIRST, 3);
    ok &= Save(dlg, shot, options, out.filePath("config-options.png"));
    ok &= Save(dlg, shot, Range(config, CTouchKeyToolDlg::IDC_THRESHOLD_FIRST, 16), out.filePath("config-thresholds.png"),
               60);
    ok &= Save(dlg, shot, Items<QWidget>(config, {CTouchKeyToolDlg::IDC_PACKAGE_AREA}), out.filePath("config-package.png"));
    ok &= Save(dlg, shot, Items<QWidget>(config, {CTouchKeyToolDlg::IDC_IMPORT, CTouchKeyToolDlg::IDC_EXPORT}),
               out.filePath("config-import-export.png"));

    // The debugging page during a run of 8 channels with presses.
    dlg.tabControl()->tabBar()->setCurrentIndex(1);
    CVexloDlg &page = *dlg.debugPage();
    SimulatorConfig sim;
    sim.slotTable.clear();
    sim.baseValues.clear();
    // Channel i reads slot 3i + 1 with base 1500 + 180i, so channel 2 is slot 7 at 1860, and each
    // later channel's press starts 0.45 s after the one before.
    for (int i = 0; i < 8; ++i) {
        sim.slotTable.push_back(uint8_t(i * 3 + 1));
        sim.baseValues.push_back(uint16_t(1500 + 180 * i));
        sim.presses.push_back(KeyPress{i, 0.6 + 0.45 * i, 0.5, 120 + 15 * i});
    }
    sim.noise = 6;
    sim.framesPerSecond = 200;
    std::unique_ptr<DeviceSimulator> target = StartSimulator(sim);
    // Without a simulator there is no run to picture, so the program stops here.
    if (!target) {
        std::fprintf(stderr, "manual-pictures: no pseudo-terminal\n");
        return 1;
    }
    AimPageAtSimulator(page, *target);
    page.Item<QComboBox>(CVexloDlg::IDC_BAUD)->setCurrentIndex(4);
    page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
    // Lets the run go long enough for the table, waves and key status to fill with data.
    QTest::qWait(4500);
    CTabCtrl *views = page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB);
    const char *viewNames[] = {"debug-table.png", "debug-waves.png", "debug-key-status.png"};
    // Only three file names exist, so at most three inner tabs are pictured.
    for (int tab = 0; tab < views->tabBar()->count() && tab < 3; ++tab) {
        views->tabBar()->setCurrentIndex(tab);
        QTest::qWait(700);
        shot = dlg.grab().toImage();
        ok &= Save(dlg, shot, {views}, out.filePath(QString::fromLatin1(viewNames[tab])));
        // The connection and channel pictures come from the first tab's grab only, so each is
        // written once.
        if (tab == 0) {
            ok &= Save(dlg, shot,
                       Items<QWidget>(page, {CVexloDlg::IDC_PORT, CVexloDlg::IDC_BAUD, CVexloDlg::IDC_POWER,
                                             CVexloDlg::IDC_REFRESH_PORTS, CVexloDlg::IDC_SHOW_BASE,
                                             CVexloDlg::IDC_SHOW_CURRENT, CVexloDlg::IDC_SPLIT,
                                             CVexloDlg::IDC_START_STOP, CVexloDlg::IDC_PAUSE, CVexloDlg::IDC_KEY_TEST}),
                       out.filePath("debug-connection.png"), 70);
            ok &= Save(dlg, shot,
                       Range(page, CVexloDlg::IDC_KEY_COMBO, 8) + Range(page, CVexloDlg::IDC_CHANNEL_CHECK, 8)
                           + Range(page, CVexloDlg::IDC_SWATCH_A, 8) + Range(page, CVexloDlg::IDC_SWATCH_B, 8),
                       out.filePath("debug-channels.png"));
            QLabel *status = page.statusLine();
            const QRect line = Area(dlg, status);
            // The status line is cut a page wide from its left edge with 4 pixels above and below,
            // clamped to the picture and never scaled.
            QImage strip = shot.copy(QRect(line.left(), line.top() - 4, kPageWidth, line.height() + 8) & shot.rect());
            ok &= strip.save(out.filePath("debug-status-line.png"));
        }
    }
    page.OnMainWindowClosing();
    return ok ? 0 : 1;
}
