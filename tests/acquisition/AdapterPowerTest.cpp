/*
 * Checks ProgramAdapterPower against a RecordingHidTransport. The transport serves a given device
 * list and refuses to open the paths in its unopenable set. It takes a report length as its third
 * argument and logs every open, write and close into a shared HidLog. The parameterised test pins
 * the exact reports each power choice writes. The search tests pin which device is chosen, the
 * result for a missing, unopenable or untouched adapter, and how the report length limits what is
 * sent. The last test checks HidOutputReportLength on hand-written report descriptors.
 */
#include "RecordingHidTransport.h"

#include "acquisition/ProgramAdapterPower.h"
#include "platform/HidOutputReportLength.h"

#include <gtest/gtest.h>

namespace {

HidDeviceInfo Device(const QString &path, uint16_t vid, uint16_t pid, const QString &product)
{
    return HidDeviceInfo{path, vid, pid, product};
}

// Makes a zero-filled report of `length` bytes with the payload from byte 1 on; byte 0, the place
// of the report id, stays zero.
QByteArray Report(const char *hexPayload, int length = 65)
{
    QByteArray report(length, '\0');
    const QByteArray payload = QByteArray::fromHex(hexPayload);
    report.replace(1, payload.size(), payload);
    return report;
}

struct PowerCase
{
    const char *name;
    int choice;
    QList<QByteArray> reports;
};

class AdapterPowerTest : public ::testing::TestWithParam<PowerCase>
{
};

TEST_P(AdapterPowerTest, SendsTheReportsOfThePowerChoice)
{
    const PowerCase c = GetParam();
    auto log = std::make_shared<HidLog>();
    RecordingHidTransport transport({Device("/dev/hidraw0", 0x0483, 0x5750, "QV-PIPE Debug Adapter")}, log);
    ProgramAdapterPower(transport, c.choice);
    QList<QByteArray> written;
    for (const auto &w : log->writes)
        written.append(w.second);
    EXPECT_EQ(written, c.reports);
    // Choices that write nothing must not open the adapter either, so no close is logged.
    EXPECT_EQ(log->closes, c.reports.isEmpty() ? 0 : 1) << "the adapter is closed after programming";
}

// Choices 0 and 1 share their first two reports and differ only in the third, while 2 and -1 send
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Choices, AdapterPowerTest,
    ::testing::Values(PowerCase{"3V3", 0, {Report("4700"), Report("de80040000f401"), Report("de8104b80bac0d")}},
                      PowerCase{"5V0", 1, {Report("4700"), Report("de80040000f401"), Report("de020068105014")}},
                      PowerCase{"External", 2, {}}, PowerCase{"NoSelection", -1, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AdapterPowerSearch, TakesTheFirstDeviceWithTheRightIdsAndProductString)
{
    auto log = std::make_shared<HidLog>();
    // Devices are listed in search order: wrong ids first, then the right ids with another product
    // string, then a matching device that will not open, then the adapter, whose product string
    // only contains the expected name. The last entry shows that the search stops at the first
    // device that opens.
    RecordingHidTransport transport({Device("mouse", 0x046D, 0xC077, "QV-PIPE"),
                                     Device("other", 0x0483, 0x5750, "Virtual COM bridge"),
                                     Device("broken", 0x0483, 0x5750, "QV-PIPE"),
                                     Device("adapter", 0x0483, 0x5750, "USB QV-PIPE V2"),
                                     Device("second", 0x0483, 0x5750, "QV-PIPE")},
                                    log, 9);
    transport.unopenable = {"broken"};
    EXPECT_EQ(ProgramAdapterPower(transport, 1), AdapterPower::Programmed);
    // The unopenable device ahead of it is passed over and does not appear among the opened paths.
    EXPECT_EQ(log->opened, QStringList{"adapter"}) << "a device with another product string is not used";
    ASSERT_EQ(log->writes.size(), 3);
    for (const auto &w : log->writes)
        EXPECT_EQ(w.first, "adapter");
    // The report length comes from the transport: 9 bytes here rather than 65.
    EXPECT_EQ(log->writes[2].second, Report("de020068105014", 9));
}

TEST(AdapterPowerSearch, NoAdapterSendsNothing)
{
    auto log = std::make_shared<HidLog>();
    RecordingHidTransport transport({Device("other", 0x0483, 0x5750, "QV-LINK")}, log);
    EXPECT_EQ(ProgramAdapterPower(transport, 0), AdapterPower::NotFound);
    EXPECT_TRUE(log->opened.isEmpty());
    EXPECT_TRUE(log->writes.isEmpty());
    // The external choice returns Untouched even though no adapter is present.
    EXPECT_EQ(ProgramAdapterPower(transport, PowerExternal), AdapterPower::Untouched);
}

TEST(AdapterPowerSearch, AnAdapterThatWillNotOpenIsToldApart)
{
    auto log = std::make_shared<HidLog>();
    RecordingHidTransport transport({Device("adapter", 0x0483, 0x5750, "QV-PIPE")}, log);
    transport.unopenable = {"adapter"}; // on Linux: no udev rule, no permission
    // NotWritable is kept apart from NotFound: the adapter exists but cannot be opened.
    EXPECT_EQ(ProgramAdapterPower(transport, 0), AdapterPower::NotWritable);
    EXPECT_TRUE(log->writes.isEmpty());
}

TEST(AdapterPowerSearch, ReportsThatDoNotFitAreNotCutShort)
{
    auto log = std::make_shared<HidLog>();
    RecordingHidTransport transport({Device("small", 0x0483, 0x5750, "QV-PIPE")}, log, 4);
    // At length 4 the first report (the id byte plus 2 payload bytes) fits, but the second (1 plus
    // 7 is 8 bytes) does not. It is not sent truncated, and nothing after it is sent.
    ProgramAdapterPower(transport, 0);
    ASSERT_EQ(log->writes.size(), 1);
    EXPECT_EQ(log->writes[0].second, Report("4700", 4));
}

TEST(AdapterPowerSearch, TheLongestReportTakenIs128Bytes)
{
    struct Case { int length; bool powered; };
    // Each case opens the device and so closes it once, but at 129 bytes nothing is written: 128
    // is the limit.
    for (const Case c : {Case{127, true}, Case{128, true}, Case{129, false}}) {
        auto log = std::make_shared<HidLog>();
        RecordingHidTransport transport({Device("adapter", 0x0483, 0x5750, "QV-PIPE")}, log, c.length);
        ProgramAdapterPower(transport, 1);
        const QList<QByteArray> expected = {Report("4700", c.length), Report("de80040000f401", c.length),
                                            Report("de020068105014", c.length)};
        QList<QByteArray> written;
        for (const auto &w : log->writes)
            written.append(w.second);
        EXPECT_EQ(written, c.powered ? expected : QList<QByteArray>{}) << c.length;
        EXPECT_EQ(log->closes, 1) << c.length << ": opened, so closed again";
    }
}

TEST(HidOutputReportLengthTest, LongestOutputReportPlusTheIdByte)
{
    // Vendor page, 64-byte input and output reports, no report ids.
    const uint8_t plain[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
                             0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0};
    // 64 bytes of output plus one for the report id give 65.
    EXPECT_EQ(HidOutputReportLength(plain, sizeof plain), 65);
    // Two output reports (ids 1 and 2) of 8 and 32 bytes.
    const uint8_t withIds[] = {0x06, 0x00, 0xFF, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0x91, 0x02,
                               0x85, 0x02, 0x95, 0x20, 0x91, 0x02, 0xC0};
    // The longer of the two reports, 32 bytes, plus the id byte gives 33.
    EXPECT_EQ(HidOutputReportLength(withIds, sizeof withIds), 33);
    // A shorter size reads only that prefix of the same descriptor.
    EXPECT_EQ(HidOutputReportLength(plain, 20), 0) << "input only";
    EXPECT_EQ(HidOutputReportLength(withIds, 12), 0) << "cut in the middle of an item";
}

} // namespace
