#pragma once

#include <QString>

#include <cstdint>

// How the port combo names ports: "COM%d " items on Windows, device paths elsewhere.
enum class PortNaming { Windows, DevicePath };

#if defined(Q_OS_WIN)
constexpr PortNaming kNativePortNaming = PortNaming::Windows;
#else
constexpr PortNaming kNativePortNaming = PortNaming::DevicePath;
#endif

// Turns the port combo's text (an item or typed) into the name QSerialPort
// opens. Windows: the decimal number after the first three characters gives
// "COM<number>"; a number outside 1 to 1024 (or none) gives an empty name.
// Elsewhere, and for a network link ("tcp://HOST:PORT") everywhere: the
// trimmed text ("/dev/ttyUSB0", "/dev/pts/5"). A list item's
// description after " — " is left out first. An empty name
// makes the channel-count probe fail.
QString SerialPortNameFromText(const QString &comboText, PortNaming naming = kNativePortNaming);

// The baud combo's text as a rate: a whole positive decimal number that fits
// 32 bits, blanks around it allowed; 0 for anything else ("11520O", "abc",
// "-9600", "9600 baud"), which the page refuses before opening anything.
int32_t BaudRateFromText(const QString &comboText);
