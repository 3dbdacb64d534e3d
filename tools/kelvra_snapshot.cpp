// Renders the main window offscreen into a PNG, for the pictures in docs/.
//   kelvra-snapshot <output.png> [tab] [inner-tab] [live-channels] [split] [replay]
// With live-channels > 0 the debugging page runs against the device simulator
// for a few seconds before the picture is taken. With replay 1 that run is
// recorded into a data file, stopped, and the file replayed for the picture. The program folder (with its
// Data) is the one beside this executable.
#include "DeviceSimulator.h"
#include "support/SimulatorPage.h"
#include "debugpage/CVexloDlg.h"
#include "app/CKelvraApp.h"
#include "app/CKelvraDlg.h"
#include "platform/CTabCtrl.h"
#include "views/CWaveDlg.h"

#include <qcustomplot.h>
#include "platform/FileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<DeviceSimulator> startLiveRun(CVexloDlg &page, int channels)
{
    SimulatorConfig config;
    config.slotTable.clear();
    config.baseValues.clear();
    for (int i = 0; i < channels; ++i) {
        config.slotTable.push_back(uint8_t(i * 3 + 1));
        config.baseValues.push_back(uint16_t(1500 + 180 * i));
        config.presses.push_back(KeyPress{i, 0.6 + 0.45 * i, 0.5, 120 + 15 * i});
    }
    config.noise = 6;
    config.framesPerSecond = 200;
    std::unique_ptr<DeviceSimulator> sim = StartSimulator(config);
    if (!sim)
        return nullptr;
    AimPageAtSimulator(page, *sim);
    page.Item<QComboBox>(CVexloDlg::IDC_BAUD)->setCurrentIndex(4);
    page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
    return sim;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: kelvra-snapshot <output.png> [tab] [inner-tab] [live-channels] [split] [replay] "
                     "[lost|zoom|small|max]\n");
        return 2;
    }
    auto arg = [&](int i) { return argc > i ? QString::fromLocal8Bit(argv[i]).toInt() : 0; };
    CKelvraApp::InitProfile();
    CKelvraDlg dlg;
    dlg.tabControl()->tabBar()->setCurrentIndex(arg(2));
    dlg.show();
    // The offscreen screen is small; the pictures show the dialog's own size,
    // or the window on the screen a scene names.
    dlg.resize(dlg.normalSize());
    CVexloDlg &page = *dlg.debugPage();
    std::unique_ptr<DeviceSimulator> sim;
    QTemporaryDir recordings;
    const QString recording = recordings.filePath(QStringLiteral("run.csv"));
    SetFileDialogHandlerForTesting([&](const FileDialogRequest &) { return recording; });
    if (arg(4) > 0) {
        if (arg(5))
            page.Item<QCheckBox>(CVexloDlg::IDC_SPLIT)->click();
        if (arg(6))
            page.OnSaveDataFile();
        sim = startLiveRun(page, arg(4));
        if (!sim) {
            std::fprintf(stderr, "kelvra-snapshot: no pseudo-terminal\n");
            return 1;
        }
        QTest::qWait(4500);
    }
    if (arg(6)) {
        QSignalSpy stopped(&page, &CVexloDlg::runFinished);
        page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
        stopped.wait(20000);
        QSignalSpy replayed(&page, &CVexloDlg::replayFinished);
        page.OnOpenDataFile();
        replayed.wait(20000);
    }
    page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB)->tabBar()->setCurrentIndex(arg(3));
    // "lost": the simulated device goes away before the picture; "zoom": the
    // waveforms are zoomed with the mouse wheel, so the charts hold their X axis.
    const QString scene = argc > 7 ? QString::fromLocal8Bit(argv[7]) : QString();
    if (sim && scene == QLatin1String("lost")) {
        sim->ClosePort();
        QTest::qWaitFor([&] { return !page.liveRun().IsPortOpen(); }, 10000);
        QTest::qWait(1200); // the status line's next refresh
    } else if (scene == QLatin1String("zoom")) {
        QTest::qWait(300); // the page drew the whole run first
        page.waveView()->RepaintNow();
        QCustomPlot *chart = page.waveView()->Chart(kCurrentChart);
        const QPointF at = chart->axisRect()->rect().center() + QPointF(chart->axisRect()->width() / 4.0, 0);
        QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        page.waveView()->RepaintNow();
    }
    if (scene == QLatin1String("small") || scene == QLatin1String("max")) {
        // 1366 x 768 less a panel and the title bar, the page scrolled to its
        // bottom; or maximised on 1920 x 1080 (less the title bar).
        const bool small = scene == QLatin1String("small");
        dlg.resize(small ? QSize(1366, 700) : QSize(1920, 1050));
        QTest::qWait(200);
        for (QScrollArea *area : {dlg.configScroll(), dlg.debugScroll()})
            area->verticalScrollBar()->setValue(small ? area->verticalScrollBar()->maximum() : 0);
    }
    QTest::qWait(600);
    const bool saved = dlg.grab().save(QString::fromLocal8Bit(argv[1]));
    page.OnMainWindowClosing();
    return saved ? 0 : 1;
}
