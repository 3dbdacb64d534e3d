/*
 * Programs the adapter's supply and probes for the frame length on a QThread made for each
 * Start(). Results reach the user-interface thread through atomics that the getters read. When the
 * worker is done it queues Finish on the starter, which joins and deletes the thread and then
 * emits done(). Start refuses while a worker exists.
 */
#include "RunStarter.h"

#include "ProbeFrameLength.h"
#include "acquisition/ProgramAdapterPower.h"
#include "HidapiTransport.h"

#include <QThread>

RunStarter::RunStarter(QObject *parent)
    : QObject(parent), m_transportFactory([] { return std::make_unique<HidapiTransport>(); }),
      m_probe(nullptr)
{
    // A null probe installs the default one, which also stores the network failure in
    // m_openFailure.
    SetProbe(nullptr);
}

RunStarter::~RunStarter()
{
    // The worker checks m_cancel between attempts and in every 10 ms pause, so this wait lasts at
    // most the attempt under way.
    if (!m_worker)
        return;
    m_cancel.store(true);
    m_worker->wait();
    delete m_worker;
}

void RunStarter::SetTransportFactory(TransportFactory factory)
{
    m_transportFactory = std::move(factory);
}

void RunStarter::SetProbe(Probe probe)
{
    // The default probe also tells why a network link did not connect.
    m_probe = probe ? std::move(probe) : Probe([this](const QString &port, int32_t baud, bool *denied, bool *opened) {
        NetworkFailure failure = NetworkFailure::None;
        const int length = ProbeFrameLength(port, baud, denied, opened, &failure);
        // Stored from the worker thread; the atomic lets OpenFailure() read it on the
        // user-interface thread.
        m_openFailure.store(failure);
        return length;
    });
}

bool RunStarter::Start(const QString &portName, int32_t baudRate, int powerChoice)
{
    if (m_worker)
        return false;
    m_cancel.store(false);
    m_openFailure.store(NetworkFailure::None);
    m_attempts.store(0);
    m_portDenied.store(false);
    m_portSilent.store(false);
    m_adapterResult.store(AdapterPower::Untouched);
    // The worker uses its own copies, so a SetProbe or SetTransportFactory call during a start
    // cannot change what it runs.
    TransportFactory factory = m_transportFactory;
    Probe probe = m_probe;
    m_worker = QThread::create([this, portName, baudRate, powerChoice, factory, probe] {
        if (powerChoice == Power3V3 || powerChoice == Power5V0) {
            m_phase.store(Phase::ProgrammingAdapter);
            // With no factory, or a factory that returns null, programming is skipped and
            // AdapterResult stays Untouched.
            if (std::unique_ptr<HidTransport> transport = factory ? factory() : nullptr)
                m_adapterResult.store(ProgramAdapterPower(*transport, powerChoice));
        }
        m_phase.store(Phase::Probing);
        int frameLength = 0;
        for (int attempt = 0; attempt < kAttempts && !m_cancel.load(); ++attempt) {
            m_attempts.fetch_add(1);
            bool denied = false;
            bool opened = false;
            frameLength = probe(portName, baudRate, &denied, &opened);
            m_portDenied.store(denied);
            // Each attempt overwrites both flags, so they describe only the last attempt.
            m_portSilent.store(opened && frameLength <= 0);
            if (frameLength > 0)
                break;
            // In short steps, so that a cancel is not kept waiting.
            for (int slept = 0; slept < kAttemptPauseMs && !m_cancel.load(); slept += 10)
                QThread::msleep(10);
        }
        m_phase.store(Phase::Idle);
        // A cancel that comes after a successful probe still reports failure: done(false, 0).
        if (m_cancel.load())
            frameLength = 0;
        // A cancelled start still ends with done(); a destroyed starter drops it.
        QMetaObject::invokeMethod(this, [this, frameLength] { Finish(frameLength > 0, frameLength); },
                                  Qt::QueuedConnection);
    });
    m_worker->start();
    return true;
}

void RunStarter::Finish(bool ok, int frameLength)
{
    if (m_worker) {
        // The worker queued this call as its last act, so wait() returns almost at once. m_worker
        // is cleared before done() so that a handler can call Start() again.
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    emit done(ok, frameLength);
}
