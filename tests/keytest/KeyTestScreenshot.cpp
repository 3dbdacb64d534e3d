// Runs a whole key test through the debugging page against the device
// simulator and writes the dialog's picture for the documentation: four keys,
// three pressed, one of them noisy, and one never pressed.
// Usage: keytest_screenshot <output.png>
#include "DeviceSimulator.h"
#include "support/SimulatorPage.h"
#include "debugpage/CVexloDlg.h"
#include "debugpage/CKeyTestDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: keytest_screenshot <output.png>\n");
        return 2;
    }

    SimulatorConfig config;
    config.slotTable = {3, 8, 12, 20};
    config.thresholds = {60, 60, 6, 60}; // noise of 4 is too much for a threshold of 6
    config.noise = 4;
    config.framesPerSecond = 500;
    const int deltas[] = {90, 120, 150};
    for (int key = 0; key < 3; ++key)
        for (int attempt = 0; attempt < 3; ++attempt)
            config.presses.push_back(KeyPress{key, 5 + (3 * key + attempt) * 3.2, 1.6, deltas[key]});
    DeviceSimulator sim(config);
    if (!sim.Open()) {
        std::fprintf(stderr, "keytest_screenshot: no pseudo-terminal\n");
        return 1;
    }
    sim.Start();

    CVexloDlg page;
    page.resize(1200, 700);
    page.show();
    AimPageAtSimulator(page, sim);
    page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
    auto *keyTest = page.Item<QPushButton>(CVexloDlg::IDC_KEY_TEST);
    if (!QTest::qWaitFor([&] { return keyTest->isEnabled(); }, 4000)) {
        std::fprintf(stderr, "keytest_screenshot: the run did not start in time\n");
        return 1;
    }
    CKeyTestDlg *dlg = page.keyTestDialog();
    QSignalSpy done(dlg, &CKeyTestDlg::keyTestDone);
    // Once the status line has measured the rate the test is paced by.
    if (!QTest::qWaitFor([&] { return page.FrameRate() > 0; }, 20000))
        return 1;
    keyTest->click();
    if (!done.wait(180000)) {
        std::fprintf(stderr, "keytest_screenshot: the test did not finish\n");
        return 1;
    }
    QTest::qWait(200);
    const bool saved = dlg->grab().save(QString::fromLocal8Bit(argv[1]));
    page.OnMainWindowClosing();
    if (saved)
        std::printf("%s\n", argv[1]);
    return saved ? 0 : 1;
}
