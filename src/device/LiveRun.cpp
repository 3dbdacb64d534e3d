#include "LiveRun.h"

#include "acquisition/BlockingSinkAdapter.h"
#include "acquisition/ChunkBuffer.h"
#include "acquisition/FrameParser.h"
#include "acquisition/NetworkAddress.h"
#include "SerialLink.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace {

constexpr int kIdleCheckMs = 50;
constexpr int kReopenEveryChecks = 4; // try the lost port's path again every 200 ms

void ReadLive(const QString &portName, int32_t baudRate, int frameLength, FrameParser &parser,
              const std::atomic<bool> &stop, const std::atomic<bool> &prompt, std::atomic<bool> &portOpen,
              LinkHealth &health,
              const LiveRun::ArrivalObserver &arrivals, RunJournal *journal)
{
    if (journal)
        journal->Open();
    ChunkBuffer chunk(parser);
    SerialLink link;
    link.SetCancel(&stop);
    // A network link has no path to look for: try the server again instead.
    const bool network = IsNetworkLinkText(portName);
    bool held = link.Open(portName, baudRate);
    portOpen.store(held);
    if (!held)
        health.Lost(QDateTime::currentMSecsSinceEpoch());
    int idleChecks = 0;
    while (!stop.load()) {
        if (!link.IsOpen()) {
            if (held) {
                held = false;
                portOpen.store(false);
                health.Lost(QDateTime::currentMSecsSinceEpoch());
                chunk.Discard(); // a frame cut by the loss never completes
                if (journal)
                    journal->LinkLost();
            }
            // Wait for the stop or for the same path to come back (a re-plugged
            // adapter, a moved link) without spinning.
            QThread::msleep(kIdleCheckMs);
            if (++idleChecks % kReopenEveryChecks != 0 || stop.load() || (!network && !QFileInfo::exists(portName)))
                continue;
            if (link.Open(portName, baudRate)) {
                held = true;
                portOpen.store(true);
                health.Back(QDateTime::currentMSecsSinceEpoch());
            }
            continue;
        }
        // Watched: hand over 20 ms after the first byte. Unwatched: full
        // chunks, and wake only as often as the driver's buffer needs.
        const bool watched = prompt.load(std::memory_order_relaxed);
        link.SetHandOverMs(watched ? LiveRun::kHandOverMs : 0);
        link.SetGatherMs(watched ? SerialLink::kCoalesceMs : SerialLink::LongestGatherMs(baudRate));
        QElapsedTimer clock;
        clock.start();
        const int got = link.Read(chunk.ReadPosition(), chunk.ReadSize(frameLength));
        if (got > 0) {
            health.receivedBytes.fetch_add(uint64_t(got), std::memory_order_relaxed);
            if (journal)
                journal->Append(chunk.ReadPosition(), got); // before the parser sees them
        }
        if (got > 0 || chunk.Carried() > 0) {
            const uint64_t before = health.goodFrames.load(std::memory_order_relaxed);
            chunk.Received(got); // with nothing new, delivers frames held back past the 128th
            const uint64_t after = health.goodFrames.load(std::memory_order_relaxed);
            if (arrivals && after != before)
                arrivals(after, link.FirstByteNs());
        }
        if (journal)
            journal->Tick(health.receivedBytes.load(std::memory_order_relaxed),
                          health.goodFrames.load(std::memory_order_relaxed));
        if (got == 0 && clock.elapsed() < kIdleCheckMs / 5)
            QThread::msleep(kIdleCheckMs); // a driver that fails at once must not make us spin
    }
    link.Close();
    portOpen.store(false);
    chunk.DeliverHeldBack(); // frames past the 128th of the last read are not lost at the stop
    if (journal)
        journal->Close(health.receivedBytes.load(), health.goodFrames.load());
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
    if (m_thread)
        return false;
    parser.BeginLiveRun();
    m_health.Reset();
    parser.SetHealth(&m_health);
    m_parser = &parser;
    m_stop.store(false);
    m_portOpen.store(false);
    m_journal.reset();
    if (!m_journalOptions.folder.isEmpty() && m_journalOptions.budgetBytes > 0) {
        RunJournalOptions options = m_journalOptions;
        options.header.port = portName;
        options.header.baudRate = baudRate;
        m_journal = std::make_unique<RunJournal>(options);
    }
    RunJournal *journal = m_journal.get();
    const quint64 generation = ++m_generation;
    m_thread = QThread::create([this, portName, baudRate, frameLength, &parser, journal] {
        ReadLive(portName, baudRate, frameLength, parser, m_stop, m_prompt, m_portOpen, m_health, m_arrivals, journal);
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
    JoinReaderThread(*m_thread, m_parser->sink());
    delete m_thread;
    m_thread = nullptr;
}
