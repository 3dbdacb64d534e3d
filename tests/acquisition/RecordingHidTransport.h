#pragma once

#include "platform/HidTransport.h"

#include <QStringList>

#include <memory>

// Stands in for the USB HID adapter, which cannot exist here: a list of
// devices to enumerate, and a log of what was opened and written.
struct HidLog
{
    QStringList opened;
    QList<QPair<QString, QByteArray>> writes; // device path, report
    int closes = 0;
};

class RecordingHidTransport : public HidTransport
{
public:
    RecordingHidTransport(QList<HidDeviceInfo> devices, std::shared_ptr<HidLog> log, int reportLength = 65)
        : m_devices(std::move(devices)), m_log(std::move(log)), m_reportLength(reportLength)
    {
    }

    QStringList unopenable; // paths whose Open fails

    QList<HidDeviceInfo> Enumerate() override { return m_devices; }
    bool Open(const QString &path) override
    {
        if (unopenable.contains(path))
            return false;
        m_open = path;
        m_log->opened.append(path);
        return true;
    }
    int OutputReportLength() override { return m_open.isEmpty() ? 0 : m_reportLength; }
    bool Write(const QByteArray &report, int) override
    {
        m_log->writes.append({m_open, report});
        return !m_open.isEmpty();
    }
    void Close() override
    {
        if (!m_open.isEmpty())
            ++m_log->closes;
        m_open.clear();
    }

private:
    QList<HidDeviceInfo> m_devices;
    std::shared_ptr<HidLog> m_log;
    int m_reportLength;
    QString m_open;
};
