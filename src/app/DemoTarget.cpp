/*
 * Runs the program's demo. StartDemoTarget opens a 12-key simulated target that streams noisy
 * frames at 100 a second, and PrepareDemoPage fills in and shows the debugging page. A DemoPresser
 * then feeds presses into the simulator. While no key test runs, a 5-second timer presses the
 * slots in turn; once a test starts, pending presses are cancelled and only the prompted keys are
 * pressed, each after a random delay of 0.5 to 1.5 s.
 */
#include "DemoTarget.h"

#include "DeviceSimulator.h"
#include "debugpage/CKeyTestDlg.h"
#include "debugpage/CVexloDlg.h"
#include "debugpage/DebugPageBench.h"
#include "app/CKelvraDlg.h"
#include "platform/CTabCtrl.h"

#include <QComboBox>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <random>

namespace {

constexpr int kKeys = 12;
constexpr double kPressSeconds = 2; // the key test counts 1.28 s of it at 100 frames a second
constexpr int kFreePressEveryMs = 5000;

// The touch change of a key: 100 to 130, so the keys differ a little.
int DeltaOf(int slot)
{
    // Slots 0, 1, 2 and 3 give 100, 110, 120 and 130; slot 4 wraps back to 100.
    return 100 + 10 * (slot % 4);
}

// What the page holds for the demo's presses: lives and dies with the page.
class DemoPresser : public QObject
{
public:
    // Parented to the page, so it is deleted with it; seed 7 makes the prompt delays the same in
    // every run.
    DemoPresser(CVexloDlg &page, DeviceSimulator &target) : QObject(&page), m_target(target), m_random(7)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { pressNextKey(); });
        timer->start(kFreePressEveryMs);
        CKeyTestDlg *keyTest = page.keyTestDialog();
        connect(keyTest, &CKeyTestDlg::testStarted, this, [this] {
            // Quiet for the test's noise window: a press being held ends now.
            m_keyTest = true;
            m_target.CancelAddedPresses();
        });
        connect(keyTest, &CKeyTestDlg::pressPrompted, this, [this](int channel) { pressWhenAsked(channel); });
        connect(keyTest, &CKeyTestDlg::keyTestDone, this, [this] { m_keyTest = false; });
        connect(keyTest, &CKeyTestDlg::acquisitionEnd, this, [this] { m_keyTest = false; });
    }

private:
    void pressNextKey()
    {
        const int keys = int(m_target.Config().slotTable.size());
        // The check for an empty slot table also keeps the modulo below from dividing by zero.
        if (m_keyTest || keys == 0)
            return;
        m_target.AddPress({m_next, m_target.SecondsStreamed(), kPressSeconds, DeltaOf(m_next)});
        m_next = (m_next + 1) % keys;
    }

    void pressWhenAsked(int channel)
    {
        const std::vector<uint8_t> &table = m_target.Config().slotTable;
        const auto at = std::find(table.begin(), table.end(), uint8_t(channel));
        // Channels outside 0 to 255 are refused because the uint8_t cast would wrap them, so 256
        // would otherwise match channel 0.
        if (channel < 0 || channel > 255 || at == table.end())
            return;
        // The press names the slot, which is the channel's position in the table, not the channel
        // number.
        const int slot = int(at - table.begin());
        std::uniform_real_distribution<double> delay(0.5, 1.5);
        m_target.AddPress({slot, m_target.SecondsStreamed() + delay(m_random), kPressSeconds, DeltaOf(slot)});
    }

    DeviceSimulator &m_target;
    std::mt19937 m_random;
    bool m_keyTest = false;
    int m_next = 0;
};

} // namespace

std::unique_ptr<DeviceSimulator> StartDemoTarget()
{
    SimulatorConfig config;
    config.slotTable.clear();
    config.baseValues.clear();
    for (int k = 0; k < kKeys; ++k) {
        config.slotTable.push_back(uint8_t(k));
        // Base values rise by 90 per key: 1200 for key 0, up to 2190 for key 11.
        config.baseValues.push_back(uint16_t(1200 + 90 * k));
    }
    config.frameType = 2; // thresholds present, key test allowed
    config.thresholds = {60};
    config.noise = 4;
    config.seed = 7;
    config.framesPerSecond = 100;
    auto target = std::make_unique<DeviceSimulator>(config);
    if (!target->Open())
        return nullptr;
    target->Start();
    return target;
}

void PressKeysForDemo(CVexloDlg &page, DeviceSimulator &target)
{
    // The page, as the QObject parent, owns and deletes the presser.
    new DemoPresser(page, target);
}

void PrepareDemoPage(CKelvraDlg &dlg, DeviceSimulator &target)
{
    CVexloDlg &page = *dlg.debugPage();
    page.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText(QString::fromStdString(target.PortPath()));
    page.Item<QComboBox>(CVexloDlg::IDC_POWER)->setCurrentIndex(2);
    MarkDemoBench(page);
    PressKeysForDemo(page, target);
    page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB)->tabBar()->setCurrentIndex(1);
    dlg.tabControl()->tabBar()->setCurrentIndex(1);
}
