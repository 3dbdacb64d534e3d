#include "acquisition/NetworkAddress.h"
#include "acquisition/PortItemText.h"
#include "acquisition/SerialPortNameFromText.h"

#include <gtest/gtest.h>

namespace {

// One row: the typed text, the naming it is read under, and the name expected back, where empty
// means refused.
struct NameCase
{
    QString text;
    PortNaming naming;
    QString name;
};

TEST(SerialPortNameFromTextTest, ComboTextToPortName)
{
    // Windows rows accept COM1 up to COM1024 and refuse COM0 and COM1025; "abc7" still yields
    // COM7. A description after a dash with blanks on both sides is dropped, while a dash without
    // blanks stays in the path.
    const NameCase cases[] = {
        {"COM3 ", PortNaming::Windows, "COM3"},   {"COM12", PortNaming::Windows, "COM12"},
        {"COM1024", PortNaming::Windows, "COM1024"}, {"COM1025", PortNaming::Windows, ""},
        {"COM0 ", PortNaming::Windows, ""},       {"COMx", PortNaming::Windows, ""},
        {"", PortNaming::Windows, ""},            {"abc7", PortNaming::Windows, "COM7"},
        {" /dev/pts/5 ", PortNaming::DevicePath, "/dev/pts/5"},
        {"/dev/ttyUSB0", PortNaming::DevicePath, "/dev/ttyUSB0"}, {"  ", PortNaming::DevicePath, ""},
        {"/dev/ttyUSB0 — CP2102 USB to UART (10c4:ea60)", PortNaming::DevicePath, "/dev/ttyUSB0"},
        {"COM7  — USB-SERIAL CH340 (1a86:7523)", PortNaming::Windows, "COM7"},
        {"/dev/serial/by-id/usb-x—y", PortNaming::DevicePath, "/dev/serial/by-id/usb-x—y"}, // a dash without blanks
        // A network link is taken as typed, never read as a COM number.
        {" tcp://10.0.0.7:4001 ", PortNaming::Windows, "tcp://10.0.0.7:4001"},
        {"TCP://bench-3:4001", PortNaming::DevicePath, "TCP://bench-3:4001"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(SerialPortNameFromText(c.text, c.naming), c.name) << c.text.toStdString();
}

TEST(SerialPortNameFromTextTest, PortItemsSayWhatThePortIsAndGiveTheNameBack)
{
    // The rows show an empty description still giving the vendor:product pair, zero ids giving no
    // parenthesis at all, and outer blanks trimmed with the doubled inner blank made single.
    const struct { const char *description; quint16 vendor, product; const char *item; } cases[] = {
        {"CP2102 USB to UART", 0x10c4, 0xea60, "/dev/ttyUSB0 — CP2102 USB to UART (10c4:ea60)"},
        {"", 0x1a86, 0x7523, "/dev/ttyUSB0 — (1a86:7523)"},
        {"n/a", 0, 0, "/dev/ttyUSB0"},
        {"  ttyS0  builtin ", 0, 0, "/dev/ttyUSB0 — ttyS0 builtin"},
    };
    for (const auto &c : cases) {
        const QString item = PortItemText("/dev/ttyUSB0", QString::fromUtf8(c.description), c.vendor, c.product);
        EXPECT_EQ(item, QString::fromUtf8(c.item));
        // Whatever tail the item carries, reading it back under DevicePath naming gives the bare
        // path, so a picked item names the port itself.
        EXPECT_EQ(SerialPortNameFromText(item, PortNaming::DevicePath), "/dev/ttyUSB0");
    }
}

TEST(SerialPortNameFromTextTest, BaudTextMustBeAWholePositiveNumber)
{
    // 2147483647 is the largest int32_t and is accepted, while 2147483648 is refused. Every
    // refused text gives 0, as do signs, inner blanks, units and fractions; only blanks at the
    // ends are trimmed.
    const struct { const char *text; int32_t rate; } cases[] = {
        {"2000000", 2000000}, {" 115200 ", 115200}, {"2147483647", 2147483647},
        {"11520O", 0},        // a letter O typed for a zero
        {"abc", 0}, {"", 0}, {"  ", 0}, {"0", 0}, {"-9600", 0}, {"+9600", 0},
        {"9600 baud", 0}, {"96 00", 0}, {"9600.5", 0}, {"2147483648", 0}, {"99999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BaudRateFromText(QString::fromLatin1(c.text)), c.rate) << c.text;
}

// Only "tcp://HOST:PORT" is connected to, exactly as typed: nothing that
// would let a typed text reach another scheme, a user, a path or a blank.
TEST(NetworkAddressTest, TakesHostAndPortAndNothingElse)
{
    const struct
    {
        const char *text;
        const char *host; // nullptr: refused
        int port;
    } cases[] = {
        {"tcp://127.0.0.1:4001", "127.0.0.1", 4001},
        {"  TCP://Bench-3.lab:1 ", "Bench-3.lab", 1},
        {"tcp://[::1]:65535", "::1", 65535},
        {"tcp://ser2net.local.:7000", "ser2net.local.", 7000},
        {"tcp://host:0", nullptr, 0},
        {"tcp://host:65536", nullptr, 0},
        {"tcp://host:", nullptr, 0},
        {"tcp://:4001", nullptr, 0},
        {"tcp://host:40 01", nullptr, 0},
        {"tcp://host:+4001", nullptr, 0},
        {"tcp://user@host:4001", nullptr, 0},
        {"tcp://host:4001/path", nullptr, 0},
        {"tcp://host:4001?x=1", nullptr, 0},
        {"tcp://ho st:4001", nullptr, 0},
        {"tcp://-host:4001", nullptr, 0},
        {"tcp://[zz::1]:4001", nullptr, 0},
        {"tcp://::1:4001", nullptr, 0},
        {"udp://host:4001", nullptr, 0},
        {"/dev/ttyUSB0", nullptr, 0},
    };
    // The trace puts the row's text on any failure inside the loop.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<NetworkAddress> got = ParseNetworkAddress(QString::fromUtf8(c.text));
        if (!c.host) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        // Stops the test before got is dereferenced if an address that should parse was refused.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->host, QString::fromUtf8(c.host));
        EXPECT_EQ(got->port, c.port);
        EXPECT_TRUE(IsNetworkLinkText(QString::fromUtf8(c.text)));
    }
    // Only the scheme decides this, so text that fails to parse is still never taken as a port
    // name.
    EXPECT_TRUE(IsNetworkLinkText("tcp://nonsense")) << "asks for a network link, so never a port's name";
    // The message quotes the address with its outer blanks trimmed.
    EXPECT_EQ(NetworkFailureText(NetworkFailure::BadAddress, " tcp://x "),
              QStringLiteral("网络地址“tcp://x”无效，请按 tcp://主机:端口 输入（端口 1 到 65535）。"));
}

} // namespace
