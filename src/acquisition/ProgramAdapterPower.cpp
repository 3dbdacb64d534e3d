#include "ProgramAdapterPower.h"

#include "platform/HidTransport.h"

#include <QByteArray>

namespace {

bool IsAdapter(const HidDeviceInfo &info)
{
    return info.vendorId == DebugAdapter::kVendorId && info.productId == DebugAdapter::kProductId
           && info.productString.contains(DebugAdapter::kProductMark);
}

// Opens the first qualifying adapter; returns its output report length, or 0.
int OpenAdapter(HidTransport &transport)
{
    for (const HidDeviceInfo &info : transport.Enumerate()) {
        if (!IsAdapter(info) || !transport.Open(info.path))
            continue;
        const int length = transport.OutputReportLength();
        if (length > 0 && length <= DebugAdapter::kMaxReportBytes)
            return length;
        transport.Close(); // no usable output report: not our adapter
    }
    return 0;
}

void SendReport(HidTransport &transport, int reportLength, const QByteArray &payload)
{
    if (payload.size() + 1 > reportLength)
        return; // would be cut short: the device would get a different command
    QByteArray report(reportLength, '\0');
    report.replace(1, payload.size(), payload);
    transport.Write(report, DebugAdapter::kWriteTimeoutMs);
}

} // namespace

void ProgramAdapterPower(HidTransport &transport, int powerChoice)
{
    if (powerChoice != Power3V3 && powerChoice != Power5V0)
        return;
    const int length = OpenAdapter(transport);
    if (length == 0)
        return;
    SendReport(transport, length, QByteArray::fromHex("4700"));
    SendReport(transport, length, QByteArray::fromHex("de80040000f401"));
    SendReport(transport, length,
               powerChoice == Power3V3 ? QByteArray::fromHex("de8104b80bac0d")
                                       : QByteArray::fromHex("de020068105014"));
    transport.Close();
}
