// Runs the key test through the debugging page against the demo's target
// (twelve keys, three presses each, five seconds apart, from 20 s after the
// start) and writes the tuning report of it: the sample report of the
// documentation. Takes about three and a half minutes, as the demo does.
// Usage: tuning_report_sample <output.pdf>
#include "DeviceSimulator.h"
#include "support/SimulatorPage.h"
#include "debugpage/CVexloDlg.h"
#include "app/DemoTarget.h"
#include "debugpage/CKeyTestDlg.h"
#include "report/ReportProjectFields.h"
#include "platform/FileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

namespace {
const QString kSamplePackage = QStringLiteral("SOP16");
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tuning_report_sample <output.pdf>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);

    std::unique_ptr<DeviceSimulator> target = StartDemoTarget();
    if (!target) {
        std::fprintf(stderr, "tuning_report_sample: no pseudo-terminal\n");
        return 1;
    }
    CVexloDlg page;
    page.show();
    AimPageAtSimulator(page, *target);
    PressKeysForDemo(page, *target);
    page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
    auto *keyTest = page.Item<QPushButton>(CVexloDlg::IDC_KEY_TEST);
    if (!QTest::qWaitFor([&] { return keyTest->isEnabled(); }, 15000)) {
        std::fprintf(stderr, "tuning_report_sample: the run did not start in time\n");
        return 1;
    }
    CKeyTestDlg *dlg = page.keyTestDialog();
    // The first page's fields, kept out of the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    SaveReportProject({QStringLiteral("门铃面板 A2"), QStringLiteral("KB-2 rev C"), QStringLiteral("示例客户"),
                       QStringLiteral("李工"), QStringLiteral("v1.4.2"), QString(),
                       QStringLiteral("演示目标板，12 个按键，每个按三次")});
    dlg->SetChip(QStringLiteral("QZK2316 %1").arg(kSamplePackage));
    QSignalSpy done(dlg, &CKeyTestDlg::keyTestDone);
    // Once the status line has measured the rate the test is paced by.
    if (!QTest::qWaitFor([&] { return page.FrameRate() > 0; }, 20000))
        return 1;
    keyTest->click();
    if (!done.wait(300000)) {
        std::fprintf(stderr, "tuning_report_sample: the test did not finish\n");
        return 1;
    }
    SetFileDialogHandlerForTesting([&](const FileDialogRequest &) { return output; });
    qobject_cast<QPushButton *>(dlg->GetDlgItem(CKeyTestDlg::IDC_REPORT))->click();
    SetFileDialogHandlerForTesting({});
    page.OnMainWindowClosing();
    std::printf("%s\n", argv[1]);
    return 0;
}
