#include "DemoTarget.h"

#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"
#include "debugpage/DebugPageBench.h"
#include "app/CKelvraDlg.h"
#include "platform/CTabCtrl.h"

#include <QComboBox>
#include <QTabBar>

namespace {

constexpr int kKeys = 12;
constexpr double kFirstPressSeconds = 20;
constexpr double kPressEverySeconds = 5;
constexpr double kPressSeconds = 2;
constexpr int kRounds = 10; // about half an hour of presses

} // namespace

std::unique_ptr<DeviceSimulator> StartDemoTarget()
{
    SimulatorConfig config;
    config.slotTable.clear();
    config.baseValues.clear();
    for (int k = 0; k < kKeys; ++k) {
        config.slotTable.push_back(uint8_t(k));
        config.baseValues.push_back(uint16_t(1200 + 90 * k));
    }
    config.frameType = 2; // thresholds present, key test allowed
    config.thresholds = {60};
    config.noise = 4;
    config.seed = 7;
    config.framesPerSecond = 100;
    double at = kFirstPressSeconds;
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < kKeys; ++k) {
            for (int press = 0; press < 3; ++press) {
                config.presses.push_back(KeyPress{k, at, kPressSeconds, 100 + 10 * (k % 4)});
                at += kPressEverySeconds;
            }
        }
    }
    auto target = std::make_unique<DeviceSimulator>(config);
    if (!target->Open())
        return nullptr;
    target->Start();
    return target;
}

void PrepareDemoPage(CKelvraDlg &dlg, const DeviceSimulator &target)
{
    CVexloDlg &page = *dlg.debugPage();
    page.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText(QString::fromStdString(target.PortPath()));
    page.Item<QComboBox>(CVexloDlg::IDC_POWER)->setCurrentIndex(2);
    MarkDemoBench(page);
    page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB)->tabBar()->setCurrentIndex(1);
    dlg.tabControl()->tabBar()->setCurrentIndex(1);
}
