/*
 * Lists the serial ports for the port combo. On Windows only "COMn" names with n above 0 are kept,
 * each as "COMn" with a trailing blank; elsewhere the device's system path is listed.
 */
#include "EnumeratePortItems.h"

#include <QSerialPortInfo>

QStringList EnumeratePortItems()
{
    QStringList items;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
#if defined(Q_OS_WIN)
        const QString name = info.portName();
        bool ok = false;
        const int number = name.startsWith(QLatin1String("COM")) ? name.mid(3).toInt(&ok) : 0;
        if (ok && number > 0)
            items.append(QStringLiteral("COM%1 ").arg(number));
#else
        items.append(info.systemLocation());
#endif
    }
    return items;
}
