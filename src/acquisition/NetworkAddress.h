#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A link to a serial device server reached over TCP, typed as
// "tcp://HOST:PORT": HOST a name (letters, digits, '-' and '.'), an IPv4
// address or an IPv6 address in brackets; PORT 1 to 65535. Nothing else is
// taken (no user, path, query or blanks inside), so what is connected to is
// exactly what the user typed.
struct NetworkAddress
{
    QString host;
    uint16_t port = 0;
    bool operator==(const NetworkAddress &) const = default;
};

// True when the text asks for a network link ("tcp://", any case): such text
// is never a serial port's name, whether or not the rest is valid.
bool IsNetworkLinkText(const QString &text);
// The address, or none when the text is not a valid "tcp://HOST:PORT".
std::optional<NetworkAddress> ParseNetworkAddress(const QString &text);
// Why a network link could not be opened.
enum class NetworkFailure
{
    None,
    BadAddress,   // not a valid "tcp://HOST:PORT"
    Refused,      // nothing listens at that port
    NoAnswer,     // no answer within the connect time
    HostNotFound, // the name does not resolve
    Unreachable,  // no route to the host
    Other,
};

// The failure in the page's words, naming what was typed.
QString NetworkFailureText(NetworkFailure failure, const QString &typed);
// The same for kelvra-cli's messages.
QString NetworkFailureTextForCli(NetworkFailure failure);
