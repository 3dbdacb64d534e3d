#include "acquisition/SerialPortNameFromText.h"

#include <gtest/gtest.h>

namespace {

struct NameCase
{
    QString text;
    PortNaming naming;
    QString name;
};

TEST(SerialPortNameFromTextTest, ComboTextToPortName)
{
    const NameCase cases[] = {
        {"COM3 ", PortNaming::Windows, "COM3"},   {"COM12", PortNaming::Windows, "COM12"},
        {"COM1024", PortNaming::Windows, "COM1024"}, {"COM1025", PortNaming::Windows, ""},
        {"COM0 ", PortNaming::Windows, ""},       {"COMx", PortNaming::Windows, ""},
        {"", PortNaming::Windows, ""},            {"abc7", PortNaming::Windows, "COM7"},
        {" /dev/pts/5 ", PortNaming::DevicePath, "/dev/pts/5"},
        {"/dev/ttyUSB0", PortNaming::DevicePath, "/dev/ttyUSB0"}, {"  ", PortNaming::DevicePath, ""},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(SerialPortNameFromText(c.text, c.naming), c.name) << c.text.toStdString();
}

TEST(SerialPortNameFromTextTest, BaudTextToRate)
{
    EXPECT_EQ(BaudRateFromText("2000000"), 2000000);
    EXPECT_EQ(BaudRateFromText(" 9600 baud"), 9600);
    EXPECT_EQ(BaudRateFromText("fast"), 0);
    EXPECT_EQ(BaudRateFromText("99999999999"), 0);
}

} // namespace
