/*
 * Prepares a live run off the caller's thread. One worker QThread first programs the adapter's
 * power for the two fixed-voltage choices, then probes the frame length up to kAttempts times. It
 * posts the outcome back to this object, whose Finish joins and deletes the thread before emitting
 * `done`. Start refuses while a worker exists. The destructor sets the cancel flag and waits for
 * the worker, so nothing is posted afterwards.
 */
#include "RunStarter.h"

#include "ProbeFrameLength.h"
#include "ProgramAdapterPower.h"
#include "platform/HidapiTransport.h"

#include <QThread>

RunStarter::RunStarter(QObject *parent)
    : QObject(parent), m_transportFactory([] { return std::make_unique<HidapiTransport>(); })
{
}

RunStarter::~RunStarter()
{
    if (!m_worker)
        return;
    // The loop stops before its next attempt, and no Finish is posted. The wait lasts until a
    // probe under way returns.
    m_cancel.store(true);
    m_worker->wait();
    delete m_worker;
}

void RunStarter::SetTransportFactory(TransportFactory factory)
{
    m_transportFactory = std::move(factory);
}

bool RunStarter::Start(const QString &portName, int32_t baudRate, int powerChoice)
{
    // This also refuses while a finished worker's queued Finish has not run yet.
    if (m_worker)
        return false;
    m_cancel.store(false);
    m_attempts.store(0);
    // The worker gets its own copy, so a later SetTransportFactory does not touch it.
    TransportFactory factory = m_transportFactory;
    m_worker = QThread::create([this, portName, baudRate, powerChoice, factory] {
        // Other power choices leave the adapter alone. So does an empty factory or one that
        // returns no transport.
        if (powerChoice == Power3V3 || powerChoice == Power5V0) {
            if (std::unique_ptr<HidTransport> transport = factory ? factory() : nullptr)
                ProgramAdapterPower(*transport, powerChoice);
        }
        int frameLength = 0;
        // Stops at the first positive length. Each failed attempt, the last one included, is
        // followed by a pause.
        for (int attempt = 0; attempt < kAttempts && !m_cancel.load(); ++attempt) {
            m_attempts.fetch_add(1);
            frameLength = ProbeFrameLength(portName, baudRate);
            if (frameLength > 0)
                break;
            QThread::msleep(kAttemptPauseMs);
        }
        if (m_cancel.load())
            return;
        // Queued to this object's thread, where Finish joins the worker.
        QMetaObject::invokeMethod(this, [this, frameLength] { Finish(frameLength > 0, frameLength); },
                                  Qt::QueuedConnection);
    });
    m_worker->start();
    return true;
}

void RunStarter::Finish(bool ok, int frameLength)
{
    if (m_worker) {
        // The worker has posted this call as its last step, so the wait only lets its function
        // return.
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    emit done(ok, frameLength);
}
