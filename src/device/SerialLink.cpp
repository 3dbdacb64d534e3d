#include "SerialLink.h"

#include "acquisition/NetworkAddress.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace {

int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsPseudoTerminal(const QString &portName)
{
    return QFileInfo(portName).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"));
}

NetworkFailure ConnectFailure(const QTcpSocket &socket)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return NetworkFailure::Refused;
    case QAbstractSocket::HostNotFoundError:
        return NetworkFailure::HostNotFound;
    case QAbstractSocket::NetworkError:
        return NetworkFailure::Unreachable;
    case QAbstractSocket::SocketTimeoutError:
        return NetworkFailure::NoAnswer;
    default:
        return NetworkFailure::Other;
    }
}

} // namespace

int SerialLink::LongestGatherMs(int32_t baudRate)
{
    if (baudRate <= 0)
        return kCoalesceMs;
    const int64_t ms = int64_t(kDriverHoldsBytes) * 10 * 1000 / baudRate; // 10 bits a byte
    return int(std::clamp<int64_t>(ms, kCoalesceMs, kInterByteTimeoutMs));
}

SerialLink::SerialLink() = default;

SerialLink::~SerialLink()
{
    Close();
}

bool SerialLink::Open(const QString &portName, int32_t baudRate)
{
    Close();
    m_openDenied = false;
    m_openFailure = NetworkFailure::None;
    if (IsNetworkLinkText(portName))
        return OpenNetwork(portName);
    if (portName.isEmpty() || baudRate <= 0)
        return false;
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(portName);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_openDenied = m_port->error() == QSerialPort::PermissionError;
        m_port.reset();
        return false;
    }
    const bool speedSet = m_port->setBaudRate(baudRate) || IsPseudoTerminal(portName);
    const bool lineSet = m_port->setDataBits(QSerialPort::Data8) && m_port->setParity(QSerialPort::NoParity)
                         && m_port->setStopBits(QSerialPort::OneStop)
                         && m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!speedSet || !lineSet) {
        Close();
        return false;
    }
    m_port->clear(QSerialPort::AllDirections);
    m_port->clearError();
    return true;
}

bool SerialLink::OpenNetwork(const QString &text)
{
    const std::optional<NetworkAddress> address = ParseNetworkAddress(text);
    if (!address) {
        m_openFailure = NetworkFailure::BadAddress;
        return false;
    }
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(address->host, address->port);
    // In short steps, so that a stop or a cancel is not kept waiting for a
    // host that never answers.
    QElapsedTimer clock;
    clock.start();
    while (m_socket->state() != QAbstractSocket::ConnectedState) {
        const int left = kConnectTimeoutMs - int(clock.elapsed());
        if (left <= 0 || (m_cancel && m_cancel->load()))
            break;
        if (!m_socket->waitForConnected(std::min(left, 50)) && m_socket->error() != QAbstractSocket::SocketTimeoutError)
            break;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        // Still connecting when the time ran out: the host did not answer.
        m_openFailure = m_socket->state() != QAbstractSocket::UnconnectedState ? NetworkFailure::NoAnswer
                                                                               : ConnectFailure(*m_socket);
        m_socket->abort();
        m_socket.reset();
        return false;
    }
    return true;
}

bool SerialLink::IsOpen() const
{
    return (m_port && m_port->isOpen()) || (m_socket && m_socket->state() == QAbstractSocket::ConnectedState);
}

int SerialLink::Read(uint8_t *buffer, int maximum)
{
    if (!IsOpen() || maximum <= 0)
        return 0;
    QIODevice *device = m_port ? static_cast<QIODevice *>(m_port.get()) : m_socket.get();
    if (m_port)
        m_port->clearError();
    m_firstByteNs = 0;
    QElapsedTimer clock;
    clock.start();
    int got = 0;
    qint64 handOverAt = -1; // from the first byte on, with a hand-over time
    while (got < maximum) {
        if (device->bytesAvailable() > 0) {
            const qint64 n = device->read(reinterpret_cast<char *>(buffer) + got, maximum - got);
            if (n < 0) {
                Close();
                return got;
            }
            if (n > 0 && m_firstByteNs == 0)
                m_firstByteNs = SteadyNs();
            if (n > 0 && handOverAt < 0 && m_handOverMs > 0)
                handOverAt = clock.elapsed() + m_handOverMs; // bytes that waited since before the read
            got += int(n);
            continue;
        }
        const auto timeLeft = [&] {
            const int ms = kReadTimeoutMs - int(clock.elapsed());
            return handOverAt >= 0 ? std::min(ms, int(handOverAt - clock.elapsed())) : ms;
        };
        int left = timeLeft();
        if (left <= 0)
            break;
        if (got > 0) {
            // A link delivers a few bytes at a time: let a batch gather in
            // the driver before the next wake-up instead of waking for every
            // few bytes.
            QThread::msleep(unsigned(std::min(left, m_gatherMs)));
            left = std::max(0, timeLeft());
        }
        const int wait = got > 0 ? std::min(left, kInterByteTimeoutMs) : left;
        if (!device->waitForReadyRead(wait)) {
            if (LinkFailed()) {
                // The device is gone or the driver failed: a closed port makes
                // the reader idle instead of spinning on an instant failure.
                // A server that closed the connection is gone the same way,
                // once the bytes it sent before are read.
                if (device->bytesAvailable() > 0)
                    continue;
                Close();
            }
            break;
        }
        if (m_firstByteNs == 0)
            m_firstByteNs = SteadyNs();
        if (handOverAt < 0 && m_handOverMs > 0)
            handOverAt = clock.elapsed() + m_handOverMs;
        // One read takes at most what the line discipline holds (4 KB on
        // Linux); take what the driver has buffered beyond that now, not a
        // gather time later.
        while (device->bytesAvailable() < maximum - got && device->waitForReadyRead(0)) {
        }
    }
    return got;
}

bool SerialLink::LinkFailed() const
{
    if (m_socket)
        return m_socket->state() != QAbstractSocket::ConnectedState ||
               (m_socket->error() != QAbstractSocket::SocketTimeoutError &&
                m_socket->error() != QAbstractSocket::UnknownSocketError);
    const auto error = m_port->error();
    return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}

void SerialLink::Close()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    if (!m_port)
        return;
    if (m_port->isOpen()) {
        m_port->clear(QSerialPort::AllDirections);
        m_port->close();
    }
    m_port.reset();
}
