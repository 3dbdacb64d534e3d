#pragma once

#include <QString>

// One port's item: "/dev/ttyUSB0 — CP2102 USB to UART (10c4:ea60)", the
// description and USB identity each left out when unknown (vendor 0: none).
// SerialPortNameFromText takes the name back from it.
QString PortItemText(const QString &name, const QString &description, quint16 vendor, quint16 product);

// What separates the port's name from its description in an item.
inline constexpr char16_t kPortItemSeparator[] = u" — ";
