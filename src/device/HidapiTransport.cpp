/*
 * Puts hidapi behind the HidTransport interface: the constructor initialises the library,
 * Enumerate lists the devices, Open keeps one device handle and its path, and Write sends whole
 * reports through that handle. Close releases the handle and clears the path. Open calls Close
 * first, so at most one device is held at a time, and the destructor calls Close as well. The path
 * is kept because on Linux the output report length is read from that hidraw node's report
 * descriptor in sysfs.
 */
#include "HidapiTransport.h"

#include "platform/HidOutputReportLength.h"

#include <QFile>
#include <QFileInfo>

#include <hidapi/hidapi.h>

namespace {

#if defined(Q_OS_LINUX)
int ReportLengthFromSysfs(const QString &devicePath)
{
    // /dev/hidrawN -> /sys/class/hidraw/hidrawN/device/report_descriptor
    const QString node = QFileInfo(devicePath).fileName();
    // A path that names no hidraw node, or a descriptor file that cannot be opened, gives length
    // 0.
    if (!node.startsWith(QLatin1String("hidraw")))
        return 0;
    QFile file(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    return HidOutputReportLength(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}
#else
// Hosts without a descriptor we can read get the common full-speed size.
constexpr int kFallbackReportLength = 65;
#endif

} // namespace

HidapiTransport::HidapiTransport()
{
    hid_init();
}

HidapiTransport::~HidapiTransport()
{
    Close();
}

QList<HidDeviceInfo> HidapiTransport::Enumerate()
{
    QList<HidDeviceInfo> out;
    // Vendor and product 0 match every device. Each string is copied into a QString before the
    // list is freed.
    hid_device_info *list = hid_enumerate(0, 0);
    for (hid_device_info *d = list; d; d = d->next) {
        HidDeviceInfo info;
        info.path = QString::fromLocal8Bit(d->path);
        info.vendorId = d->vendor_id;
        info.productId = d->product_id;
        if (d->product_string)
            info.productString = QString::fromWCharArray(d->product_string);
        out.append(info);
    }
    hid_free_enumeration(list);
    return out;
}

bool HidapiTransport::Open(const QString &path)
{
    Close();
    m_device = hid_open_path(path.toLocal8Bit().constData());
    // The path is stored even when the open fails; m_device is then null, so OutputReportLength
    // returns 0 and Write returns false.
    m_path = path;
    return m_device != nullptr;
}

int HidapiTransport::OutputReportLength()
{
    if (!m_device)
        return 0;
#if defined(Q_OS_LINUX)
    return ReportLengthFromSysfs(m_path);
#else
    return kFallbackReportLength;
#endif
}

bool HidapiTransport::Write(const QByteArray &report, int timeoutMs)
{
    Q_UNUSED(timeoutMs); // bounded by the platform's own write time-out
    if (!m_device)
        return false;
    // Succeeds only when hid_write reports the whole report as written; an error (-1) or a short
    // write gives false.
    return hid_write(m_device, reinterpret_cast<const unsigned char *>(report.constData()), size_t(report.size()))
           == report.size();
}

void HidapiTransport::Close()
{
    if (m_device)
        hid_close(m_device);
    m_device = nullptr;
    m_path.clear();
}
