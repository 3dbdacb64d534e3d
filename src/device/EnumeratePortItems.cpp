/*
 * Lists the serial ports the system reports and turns each into combo text through PortItemText,
 * passing 0 as the vendor or product id where the port gives none.
 */
#include "EnumeratePortItems.h"
#include "acquisition/PortItemText.h"

#include <QSerialPortInfo>

QStringList EnumeratePortItems()
{
    QStringList items;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const quint16 vendor = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
        const quint16 product = info.hasProductIdentifier() ? info.productIdentifier() : 0;
#if defined(Q_OS_WIN)
        const QString name = info.portName();
        bool ok = false;
        // Only "COM" followed by a positive number passes: "COM12" gives 12, while a name such as
        // "COMX" fails toInt and the port is skipped.
        const int number = name.startsWith(QLatin1String("COM")) ? name.mid(3).toInt(&ok) : 0;
        if (ok && number > 0)
            items.append(PortItemText(QStringLiteral("COM%1 ").arg(number), info.description(), vendor, product));
#else
        items.append(PortItemText(info.systemLocation(), info.description(), vendor, product));
#endif
    }
    return items;
}
