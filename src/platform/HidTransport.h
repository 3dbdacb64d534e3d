#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// One present HID interface, as the system enumerates it.
struct HidDeviceInfo
{
    QString path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString productString;
};

// The few HID operations the adapter power control needs, so that tests can
// record the exact reports without a device. One device is open at a time.
class HidTransport
{
public:
    virtual ~HidTransport() = default;

    // Present HID interfaces in the system's enumeration order.
    virtual QList<HidDeviceInfo> Enumerate() = 0;
    virtual bool Open(const QString &path) = 0;
    // Output report length of the open device in bytes, report id included;
    // 0 when it cannot be told.
    virtual int OutputReportLength() = 0;
    // Writes one output report (first byte: report id), waiting at most
    // timeoutMs for it to complete.
    virtual bool Write(const QByteArray &report, int timeoutMs) = 0;
    virtual void Close() = 0;
};
