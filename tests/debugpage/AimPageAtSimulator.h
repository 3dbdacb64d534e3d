#pragma once

#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"

#include <QComboBox>

// Types the simulator's terminal into the port box and chooses "外部供电": a
// pseudo-terminal has no adapter to program.
inline void AimPageAtSimulator(CVexloDlg &page, const DeviceSimulator &sim)
{
    page.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText(QString::fromStdString(sim.PortPath()));
    page.Item<QComboBox>(CVexloDlg::IDC_POWER)->setCurrentIndex(2);
}
