#pragma once

#include <QStringList>

// The port combo's items in the order the system lists the ports (not sorted):
// "COM%d " on Windows (ports not named COM<number> are left out), the device
// path elsewhere, followed by what the system says of the port where it says
// anything (PortItemText). Empty when there is no port.
QStringList EnumeratePortItems();
