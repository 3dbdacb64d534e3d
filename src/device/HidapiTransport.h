#pragma once

#include "platform/HidTransport.h"

struct hid_device_;

// HidTransport over hidapi. On Linux (hidraw) the output report length comes
// from the device's report descriptor in sysfs; a report write there is bounded
// by the kernel's 5 s USB control time-out.
class HidapiTransport : public HidTransport
{
public:
    HidapiTransport();
    ~HidapiTransport() override;

    QList<HidDeviceInfo> Enumerate() override;
    bool Open(const QString &path) override;
    int OutputReportLength() override;
    bool Write(const QByteArray &report, int timeoutMs) override;
    void Close() override;

private:
    hid_device_ *m_device = nullptr;
    QString m_path;
};
