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
// `refused` tells whether an adapter was seen that would not open.
int OpenAdapter(HidTransport &transport, bool &refused)
{
    refused = false;
    for (const HidDeviceInfo &info : transport.Enumerate()) {
        if (!IsAdapter(info))
            continue;
        if (!transport.Open(info.path)) {
            refused = true;
            continue;
        }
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

AdapterPower ProgramAdapterPower(HidTransport &transport, int powerChoice)
{
    if (powerChoice != Power3V3 && powerChoice != Power5V0)
        return AdapterPower::Untouched;
    bool refused = false;
    const int length = OpenAdapter(transport, refused);
    if (length == 0)
        return refused ? AdapterPower::NotWritable : AdapterPower::NotFound;
    SendReport(transport, length, QByteArray::fromHex("4700"));
    SendReport(transport, length, QByteArray::fromHex("de80040000f401"));
    SendReport(transport, length,
               powerChoice == Power3V3 ? QByteArray::fromHex("de8104b80bac0d")
                                       : QByteArray::fromHex("de020068105014"));
    transport.Close();
    return AdapterPower::Programmed;
}
