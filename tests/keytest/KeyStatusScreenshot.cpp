// The key status page during the demo, for the documentation: the main window
// with the demo's twelve-key target, three keys pressed three times, the fourth
// held down at the moment of the picture, and TK11 taken off the display.
// Usage: keystatus_screenshot <output.png>   (about 70 s)
#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"
#include "app/CKelvraApp.h"
#include "app/CKelvraDlg.h"
#include "app/DemoTarget.h"
#include "debugpage/KeyStatusView.h"
#include "platform/CTabCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: keystatus_screenshot <output.png>\n");
        return 2;
    }
    CKelvraApp::InitProfile();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<DeviceSimulator> target = StartDemoTarget();
    if (!target) {
        std::fprintf(stderr, "keystatus_screenshot: no pseudo-terminal\n");
        return 1;
    }
    CKelvraDlg dlg;
    PrepareDemoPage(dlg, *target);
    dlg.show();
    CVexloDlg &page = *dlg.debugPage();
    page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB)->tabBar()->setCurrentIndex(2);
    QSignalSpy started(&page, &CVexloDlg::startFinished);
    page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
    if (!started.wait(20000) || !started.first().at(0).toBool()) {
        std::fprintf(stderr, "keystatus_screenshot: the run did not start\n");
        return 1;
    }
    QTest::qWait(1000);
    page.Item<QCheckBox>(CVexloDlg::IDC_CHANNEL_CHECK + 11)->click();
    // The demo presses each key three times, 5 s apart, from 20 s on: at 66 s
    // the fourth key is in its first press.
    QTest::qWait(std::max<qint64>(0, 66000 - clock.elapsed()));
    page.keyStatusView()->RefreshNow();
    const bool saved = dlg.grab().save(QString::fromLocal8Bit(argv[1]));
    page.OnMainWindowClosing();
    if (saved)
        std::printf("%s\n", argv[1]);
    return saved ? 0 : 1;
}
