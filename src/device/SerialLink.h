#pragma once

#include "acquisition/NetworkAddress.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

class QSerialPort;
class QTcpSocket;

// A serial port as the probe and the reader thread use it: 8 data bits, no
// parity, 1 stop bit at the given baud rate, opened exclusively with both
// queues purged. A read returns when the request is filled, 100 ms pass
// without a new byte, or 250 ms after it started, with whatever arrived.
// Bytes are gathered for up to kCoalesceMs (or the gather time set) after
// they start to arrive, so that a read wakes per batch rather than per few
// bytes. With a hand-over time set, a read also returns that long after its
// first byte came, so a reader that shows the stream live hands on what it has
// at that pace. A failing read closes the port. Create, use and destroy it on
// one thread.
//
// A name "tcp://HOST:PORT" opens a TCP connection to a serial device server
// instead (raw mode: the bytes are the target's stream); the baud rate is the
// server's business then. A connection the server closes is a port that went
// away.
class SerialLink
{
public:
    static constexpr int kInterByteTimeoutMs = 100;
    static constexpr int kReadTimeoutMs = 250;
    static constexpr int kCoalesceMs = 10;
    // What a driver holds for a reader that is away, with room to spare: a
    // pseudo-terminal takes 20 KB before its writer blocks, a serial port's
    // driver at least as much (bytes past that are lost on a real line).
    static constexpr int kDriverHoldsBytes = 8192;
    // How long a network link may take to connect: within one probe attempt.
    static constexpr int kConnectTimeoutMs = 1000;

    // The longest a reader may leave the port alone at `baudRate` (8N1)
    // without the driver's buffer filling: kDriverHoldsBytes' worth, at
    // least kCoalesceMs, at most kInterByteTimeoutMs.
    static int LongestGatherMs(int32_t baudRate);

    SerialLink();
    ~SerialLink();
    SerialLink(const SerialLink &) = delete;
    SerialLink &operator=(const SerialLink &) = delete;

    // portName is what QSerialPort opens ("COM3", "/dev/ttyUSB0", "/dev/pts/5").
    // False for an empty name, a rate of 0 or less, or a port that cannot be
    // opened or set up. A pseudo-terminal has no line speed: a rate it does
    // not take is accepted there.
    bool Open(const QString &portName, int32_t baudRate);
    // True when the last Open() failed because this user may not open the port.
    bool OpenDenied() const { return m_openDenied; }
    // Why the last Open() of a network link failed (None otherwise).
    NetworkFailure OpenFailure() const { return m_openFailure; }
    // A flag that ends a network link's connect early when it turns true.
    void SetCancel(const std::atomic<bool> *cancel) { m_cancel = cancel; }
    bool IsOpen() const;
    // Reads up to `maximum` bytes; returns how many arrived (0 for none).
    int Read(uint8_t *buffer, int maximum);
    // 0 (the default): a read waits for its request or a time-out. Above 0:
    // a read returns at most `ms` after its first byte arrived.
    void SetHandOverMs(int ms) { m_handOverMs = ms; }
    // How long a read lets bytes gather between wake-ups (kCoalesceMs by
    // default). Longer means fewer wake-ups for a reader nobody waits for; a
    // read may then end up to that long after its request could be filled.
    void SetGatherMs(int ms) { m_gatherMs = std::max(1, ms); }
    // When the last read saw its first byte (steady clock, nanoseconds; 0
    // when it got none): how long the bytes waited is measured from there.
    int64_t FirstByteNs() const { return m_firstByteNs; }
    // Purges and closes; harmless when closed.
    void Close();

private:
    bool OpenNetwork(const QString &text);
    bool LinkFailed() const;

    std::unique_ptr<QSerialPort> m_port;
    std::unique_ptr<QTcpSocket> m_socket;
    const std::atomic<bool> *m_cancel = nullptr;
    NetworkFailure m_openFailure = NetworkFailure::None;
    bool m_openDenied = false;
    int m_handOverMs = 0;
    int m_gatherMs = kCoalesceMs;
    int64_t m_firstByteNs = 0;
};
