/*
 * Runs a live acquisition on its own QThread. Start hands the parser to ReadLive, which reads the
 * serial port into a ChunkBuffer until the stop flag is set, then closes the port and signals the
 * acquisition end. The thread's finished signal is queued back to OnThreadFinished, which deletes
 * the thread and emits finished(). A generation counter lets Shutdown join the thread itself and
 * suppress that late finished().
 */
#include "LiveRun.h"

#include "BlockingSinkAdapter.h"
#include "ChunkBuffer.h"
#include "FrameParser.h"
#include "platform/SerialLink.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

constexpr int kIdleCheckMs = 50;

// Publishes the port's open state on every pass. A port that closes is never reopened, so the loop
// only idles until the stop flag is set.
void ReadLive(const QString &portName, int32_t baudRate, int frameLength, FrameParser &parser,
              const std::atomic<bool> &stop, std::atomic<bool> &portOpen)
{
    ChunkBuffer chunk(parser);
    SerialLink link;
    portOpen.store(link.Open(portName, baudRate));
    while (!stop.load()) {
        portOpen.store(link.IsOpen());
        if (!link.IsOpen()) {
            // The port is not reopened; wait for the stop without spinning.
            QThread::msleep(kIdleCheckMs);
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        const int got = link.Read(chunk.ReadPosition(), chunk.ReadSize(frameLength));
        // Calling Received with 0 new bytes is still needed when bytes are carried, so that
        // held-back frames get delivered.
        if (got > 0 || chunk.Carried() > 0)
            chunk.Received(got); // with nothing new, delivers frames held back past the 128th
        // The check catches a read that returns nothing within 10 ms (50 / 5), which is too fast
        // to have waited for data.
        if (got == 0 && clock.elapsed() < kIdleCheckMs / 5)
            QThread::msleep(kIdleCheckMs); // a driver that fails at once must not make us spin
    }
    link.Close();
    portOpen.store(false);
    parser.sink().AcquisitionEnd();
}

} // namespace

LiveRun::LiveRun(QObject *parent) : QObject(parent) {}

LiveRun::~LiveRun()
{
    Shutdown();
}

bool LiveRun::Start(const QString &portName, int32_t baudRate, int frameLength, FrameParser &parser)
{
    // Only one run at a time; a second Start fails and changes nothing.
    if (m_thread)
        return false;
    parser.BeginLiveRun();
    m_parser = &parser;
    m_stop.store(false);
    m_portOpen.store(false);
    // The captured generation lets a queued finished signal from a run that Shutdown already ended
    // be recognised and ignored.
    const quint64 generation = ++m_generation;
    // The parser is captured by reference, so it must outlive the thread; Shutdown and
    // OnThreadFinished make sure the thread has ended first.
    m_thread = QThread::create([this, portName, baudRate, frameLength, &parser] {
        ReadLive(portName, baudRate, frameLength, parser, m_stop, m_portOpen);
    });
    connect(m_thread, &QThread::finished, this, [this, generation] { OnThreadFinished(generation); },
            Qt::QueuedConnection);
    m_thread->start(QThread::NormalPriority);
    return true;
}

void LiveRun::RequestStop()
{
    m_stop.store(true);
}

void LiveRun::OnThreadFinished(quint64 generation)
{
    if (generation != m_generation || !m_thread)
        return; // a run that Shutdown() already ended
    // QThread::finished is emitted before the thread has fully returned, so wait() must come
    // before delete.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    emit finished();
}

void LiveRun::Shutdown()
{
    if (!m_thread)
        return;
    ++m_generation; // no finished() for this run
    m_stop.store(true);
    // The stop flag is set before the join so that the read loop can exit.
    JoinReaderThread(*m_thread, m_parser->sink());
    delete m_thread;
    m_thread = nullptr;
}
