#pragma once

#include "acquisition/NetworkAddress.h"
#include "acquisition/ProgramAdapterPower.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class HidTransport;
class QThread;

// The start of a live run, off the user-interface thread so that the window
// keeps painting: programs the adapter's supply for power choices 0 and 1,
// then runs the channel-count probe up to 10 times, 100 ms apart (the wait
// also follows the 10th failure). Ends with one done() on the user-interface
// thread. The page shows a busy cursor and takes no other command until then,
// and shows the failure message itself.
class RunStarter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAttempts = 10;
    static constexpr int kAttemptPauseMs = 100;

    using TransportFactory = std::function<std::unique_ptr<HidTransport>()>;
    // One probe attempt, as ProbeFrameLength.
    using Probe = std::function<int(const QString &portName, int32_t baudRate, bool *denied, bool *opened)>;
    enum class Phase { Idle, ProgrammingAdapter, Probing };

    explicit RunStarter(QObject *parent = nullptr);
    // Cancels a start in progress (no done() follows) and waits for it: at
    // most the attempt under way, as the worker never waits for this thread.
    ~RunStarter() override;

    // The adapter is reached through this factory; the default makes an
    // HidapiTransport. Tests give a recording transport.
    void SetTransportFactory(TransportFactory factory);
    // The probe attempt; the default is ProbeFrameLength. Tests give a port
    // that refuses this user.
    void SetProbe(Probe probe);

    // portName as SerialPortNameFromText gives it (empty fails every attempt).
    // Returns false, changing nothing, while a start is in progress.
    bool Start(const QString &portName, int32_t baudRate, int powerChoice);
    bool IsBusy() const { return m_worker != nullptr; }
    // Ends a start in progress after the attempt under way (at most one
    // probe, about 1.25 s); done(false, 0) follows, with Cancelled() true.
    void Cancel() { m_cancel.store(true); }
    bool Cancelled() const { return m_cancel.load(); }
    // The current or last start: the last attempt opened the port but saw no frame.
    bool PortSilent() const { return m_portSilent.load(); }
    // Probe attempts made by the current or last start.
    int AttemptsMade() const { return m_attempts.load(); }
    // What the current start is doing, for the status line.
    Phase CurrentPhase() const { return m_phase.load(); }
    // The current or last start: the last attempt found the port but may not open it.
    bool PortDenied() const { return m_portDenied.load(); }
    // The current or last start's adapter programming.
    AdapterPower AdapterResult() const { return m_adapterResult.load(); }
    // After done(): why the last attempt could not connect to a network link
    // (empty for a serial port or a connection made).
    NetworkFailure OpenFailure() const { return m_openFailure.load(); }

signals:
    // ok: frameLength (4 to 259) is the learned frame length; otherwise 0.
    void done(bool ok, int frameLength);

private:
    void Finish(bool ok, int frameLength);

    TransportFactory m_transportFactory;
    Probe m_probe;
    std::atomic<Phase> m_phase{Phase::Idle};
    std::atomic<bool> m_portDenied{false};
    std::atomic<bool> m_portSilent{false};
    std::atomic<AdapterPower> m_adapterResult{AdapterPower::Untouched};
    QThread *m_worker = nullptr;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_attempts{0};
    std::atomic<NetworkFailure> m_openFailure{NetworkFailure::None};
};
