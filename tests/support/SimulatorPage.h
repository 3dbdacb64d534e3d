#pragma once

// A debugging page aimed at the device simulator: the one way tests,
// benchmarks and tools start a live run without hardware. Header only, so
// that programs outside the test suite (bench, tools) take it as they are.

#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

// A simulator on a fresh pseudo-terminal, already sending; null when no
// pseudo-terminal could be had.
inline std::unique_ptr<DeviceSimulator> StartSimulator(const SimulatorConfig &config)
{
    auto sim = std::make_unique<DeviceSimulator>(config);
    if (!sim->Open())
        return nullptr;
    sim->Start();
    return sim;
}

// Types the port into the page's port box and chooses "外部供电": a
// pseudo-terminal has no adapter to program.
inline void AimPageAt(CVexloDlg &page, const QString &port)
{
    page.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText(port);
    page.Item<QComboBox>(CVexloDlg::IDC_POWER)->setCurrentIndex(2);
}

inline void AimPageAtSimulator(CVexloDlg &page, const DeviceSimulator &sim)
{
    AimPageAt(page, QString::fromStdString(sim.PortPath()));
}

// Presses "开始调试" and waits until the start is over: true when the run
// started within the time.
inline bool StartDebugging(CVexloDlg &page, int timeoutMs)
{
    QSignalSpy started(&page, &CVexloDlg::startFinished);
    page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
    return (!started.isEmpty() || started.wait(timeoutMs)) && started.first().at(0).toBool();
}

// All of it: a simulator with the config, the page aimed at it and started.
// Null when any step fails.
inline std::unique_ptr<DeviceSimulator> StartRunOnSimulator(CVexloDlg &page, const SimulatorConfig &config,
                                                             int timeoutMs)
{
    std::unique_ptr<DeviceSimulator> sim = StartSimulator(config);
    if (!sim)
        return nullptr;
    AimPageAtSimulator(page, *sim);
    if (!StartDebugging(page, timeoutMs))
        return nullptr;
    return sim;
}
