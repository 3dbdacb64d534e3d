#include "NetworkAddress.h"

#include <QRegularExpression>

namespace {

const QString kScheme = QStringLiteral("tcp://");

bool IsHostName(const QString &host)
{
    // Labels start with a letter or digit, hold up to 63 characters each and are joined by dots,
    // with an optional trailing dot. The whole name may be at most 253 characters.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,62})(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,62}))*\\.?$"));
    return host.size() <= 253 && name.match(host).hasMatch();
}

bool IsIpv6(const QString &host)
{
    // This is a loose shape check: 2 to 45 characters of hex digits, ':' or '.', with at least one
    // colon.
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]{2,45}$"));
    return host.contains(u':') && v6.match(host).hasMatch();
}

} // namespace

bool IsNetworkLinkText(const QString &text)
{
    return text.trimmed().startsWith(kScheme, Qt::CaseInsensitive);
}

std::optional<NetworkAddress> ParseNetworkAddress(const QString &text)
{
    const QString t = text.trimmed();
    if (!t.startsWith(kScheme, Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = t.mid(kScheme.size());
    // The last colon is used so that the colons of an IPv6 host stay in the host: "[::1]:8080"
    // splits into "[::1]" and "8080". A colon at index 0 means an empty host, and no colon at all
    // gives -1; both are refused.
    const qsizetype colon = rest.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString host = rest.left(colon);
    const QString portText = rest.mid(colon + 1);
    // The digits-only check shuts out signs, blanks and empty ports before toInt. "99999" still
    // passes here but fails the range test, as does "0".
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(portText).hasMatch())
        return std::nullopt;
    const int port = portText.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    // The brackets are stripped before the check and kept off the stored host: "[::1]" becomes
    // "::1".
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        host = host.mid(1, host.size() - 2);
        if (!IsIpv6(host))
            return std::nullopt;
    } else if (!IsHostName(host)) {
        return std::nullopt;
    }
    return NetworkAddress{host, uint16_t(port)};
}

QString NetworkFailureText(NetworkFailure failure, const QString &typed)
{
    const QString t = typed.trimmed();
    // Each named failure returns its own text. Other, and any value outside the enumeration, reach
    // the generic message after the switch.
    switch (failure) {
    case NetworkFailure::None:
        return QString();
    case NetworkFailure::BadAddress:
        return QStringLiteral("网络地址“%1”无效，请按 tcp://主机:端口 输入（端口 1 到 65535）。").arg(t);
    case NetworkFailure::Refused:
        return QStringLiteral("无法连接 %1：连接被拒绝，该端口上没有服务。").arg(t);
    case NetworkFailure::NoAnswer:
        return QStringLiteral("无法连接 %1：主机没有应答。").arg(t);
    case NetworkFailure::HostNotFound:
        return QStringLiteral("无法连接 %1：找不到该主机。").arg(t);
    case NetworkFailure::Unreachable:
        return QStringLiteral("无法连接 %1：网络不可达。").arg(t);
    case NetworkFailure::Other:
        break;
    }
    return QStringLiteral("无法连接 %1。").arg(t);
}

QString NetworkFailureTextForCli(NetworkFailure failure)
{
    // Same case layout as NetworkFailureText, without naming the address typed.
    switch (failure) {
    case NetworkFailure::None:
        return QString();
    case NetworkFailure::BadAddress:
        return QStringLiteral("not a network address: give tcp://HOST:PORT (port 1 to 65535)");
    case NetworkFailure::Refused:
        return QStringLiteral("connection refused: nothing listens at that port");
    case NetworkFailure::NoAnswer:
        return QStringLiteral("the host did not answer");
    case NetworkFailure::HostNotFound:
        return QStringLiteral("host not found");
    case NetworkFailure::Unreachable:
        return QStringLiteral("network unreachable");
    case NetworkFailure::Other:
        break;
    }
    return QStringLiteral("cannot connect");
}
