#pragma once

#include "acquisition/LinkHealth.h"
#include "acquisition/RunJournal.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class FrameParser;
class QThread;

// A live run: the reader thread, which owns the serial port, reads chunks of up
// to 128 frames' worth (ChunkBuffer::ReadSize) and hands them to the parser
// until stopped. A read returns kHandOverMs after its first byte came, so the
// views see a frame about that soon after it arrived (a sample set then holds
// fewer frames, never more than 128). Once stopped, it closes the port and
// announces the end through the parser's sink (AcquisitionEnd), after the
// last chunk was delivered. One run at a time. Lives on the user-interface
// thread; nothing here blocks it except Shutdown(), which is safe (see below).
//
// When the port fails during a run (device unplugged, simulator gone), the
// port is closed and the reader idles, checking the stop flag every 50 ms.
// Every 200 ms it tries the same port path again; when it opens (the adapter
// re-plugged), the run goes on with the same settings, the parser starting
// afresh at the next sync. A port that the reader could not open at the start
// counts as lost from the start and is taken up the same way.
class LiveRun : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHandOverMs = 20;

    explicit LiveRun(QObject *parent = nullptr);
    // Calls Shutdown().
    ~LiveRun() override;

    // Starts the reader thread for `portName` (what QSerialPort opens) at
    // `baudRate`; `frameLength` is what the probe learned (ChunkBuffer::ReadSize
    // takes at least the largest frame). Resets the run
    // state first (FrameParser::BeginLiveRun). The parser's sink is called on
    // the reader thread: pass a BlockingSinkAdapter to reach widgets. Returns
    // false, changing nothing, while a run is active (until finished()).
    // The reader opens the port itself; a port that fails to open gives a run
    // that delivers nothing until stopped.
    bool Start(const QString &portName, int32_t baudRate, int frameLength, FrameParser &parser);

    // Every later run keeps its link bytes in a journal with these options
    // (a budget of 0 or no folder: none).
    void SetJournalOptions(const RunJournalOptions &options) { m_journalOptions = options; }
    // The current or last run's journal; null when it had none.
    const RunJournal *Journal() const { return m_journal.get(); }

    // Sets the stop flag; never blocks. The reader finishes its read and
    // chunk, closes the port, calls AcquisitionEnd, then finished() follows.
    void RequestStop();
    // True once RequestStop() was called for the current run (until the next Start()).
    bool StopRequested() const { return m_stop.load(); }

    // True from a successful Start() until finished() is emitted.
    bool IsActive() const { return m_thread != nullptr; }
    // True while the reader holds the port open (false before it opened it,
    // after a failure closed it, and once the run ended).
    bool IsPortOpen() const { return m_portOpen.load(); }
    // The current or last run's counters (reset by Start(); the parser
    // counts frames into them during the run).
    const LinkHealth &Health() const { return m_health; }

    // Called on the reader thread after each read that brought frames, with
    // the good frames of the run so far and when the read's first byte came
    // (steady clock, nanoseconds): what measures the delay to the screen.
    // Set while no run is active.
    using ArrivalObserver = std::function<void(uint64_t goodFrames, int64_t firstByteNs)>;
    void SetArrivalObserver(ArrivalObserver observer) { m_arrivals = std::move(observer); }

    // Whether someone watches the frames as they come (the display on and
    // seen, or the key test running). While not, a read waits for its full
    // 128 frames' worth (or the read time-out) instead of handing over 20 ms
    // after its first byte: the same frames in the same order, handed to the
    // page a few times a second instead of about fifty, and the reader
    // drains the port only as often as the driver's buffer needs
    // (SerialLink::LongestGatherMs: every 40 ms at 2,000,000 baud).
    // Any thread, any time.
    void SetPrompt(bool prompt) { m_prompt.store(prompt, std::memory_order_relaxed); }
    bool Prompt() const { return m_prompt.load(std::memory_order_relaxed); }

    // For a closing page: stops and joins the reader without deadlock, and
    // without emitting finished(). When the sink is a BlockingSinkAdapter it is
    // closed (every forwarded call skipped, AcquisitionEnd included) and its
    // waiting calls are run between short waits, so the reader is never left
    // blocked in a call that only this thread could complete. With any other
    // sink, the sink must not block on this thread. Not from inside a sink
    // call. Destroy the run before its parser, sink and adapter.
    void Shutdown();

signals:
    // Once per run, on the user-interface thread, after the end was announced.
    void finished();

private:
    void OnThreadFinished(quint64 generation);

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_prompt{true};
    std::atomic<bool> m_portOpen{false};
    LinkHealth m_health;
    RunJournalOptions m_journalOptions;
    std::unique_ptr<RunJournal> m_journal;
    QThread *m_thread = nullptr;
    FrameParser *m_parser = nullptr;
    ArrivalObserver m_arrivals;
    quint64 m_generation = 0;
};
