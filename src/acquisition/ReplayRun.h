#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

class DataFilePath;
class QThread;
class SampleSink;
struct RunFlags;
struct SampleSet;

// A replay run: the reader thread reads a data file back (DataFileReader) and
// delivers it to the views block by block, as fast as they take each block,
// through the same sink as a live run, the blocks handed over a batch at a
// time (SampleSetBatcher). It ignores the pause, never feeds the
// key test and sends no acquisition end. One replay at a time; it cannot be
// stopped and ends at the end of its file (or when the page closes).
//
// On the reader thread, in order: open the file and read its first line (a
// file that cannot be opened or has no "TIME" ends the replay here with the
// path emptied); the channel list from the header into the sample set; when
// the panel-refresh flag is set, ShowReplayChannels and the flag cleared; then
// every block, a last one of 0 frames included, to DeliverBatchToViews (up to
// 64 blocks a call; FramesDelivered counts them once the call returned). At the end:
// sample count, channel count and sample counter 0, the panel-refresh flag set,
// the path emptied; then finished() on the user-interface thread.
class ReplayRun : public QObject
{
    Q_OBJECT
public:
    explicit ReplayRun(QObject *parent = nullptr);
    // Calls Shutdown().
    ~ReplayRun() override;

    // Replays `file`; `path` is the page's data file path, emptied at the end.
    // Resets the sample count, channel count and sample counter first. Returns
    // false, changing nothing, while a replay is active.
    bool Start(const QString &file, DataFilePath &path, SampleSet &set, RunFlags &flags, SampleSink &sink);

    // Replays a live run's journal the same way: its link bytes go through a
    // parser with the live run's rules (ReplayJournal), whose sample sets reach
    // the views as a data file's blocks do; the channel panel is shown as for
    // a data file, nothing is recorded and the key test gets nothing. The
    // counters below follow the file as it is read.
    bool StartJournal(const QString &journal, SampleSet &set, RunFlags &flags, SampleSink &sink);
    bool IsJournal() const { return m_journalMode; }
    qint64 BytesRead() const { return m_bytesRead.load(); }
    qint64 BytesTotal() const { return m_bytesTotal.load(); }
    // After a journal replay has finished: why it could not be opened (empty
    // when it was), and where and why reading stopped before the end.
    QString JournalProblem() const { return m_journalProblem; }
    bool JournalDamaged() const { return m_journalDamaged; }
    qint64 JournalStoppedAt() const { return m_journalStoppedAt; }
    // The journaled run's frame rate from the index entries read so far
    // (JournalFrameRate); 0 while not known. Read from any thread.
    double JournalFramesPerSecond() const { return m_journalRate.load(); }

    // True from a successful Start() until finished() is emitted.
    bool IsActive() const { return m_thread != nullptr; }

    // What the latest replay learned so far (kept after it ended, reset by
    // the next Start): frames delivered to the views, and lines that did not
    // hold exactly the fields of the file's header. Read from any thread.
    uint64_t FramesDelivered() const { return m_frames.load(); }
    uint64_t MisfitLines() const { return m_misfits.load(); }
    // Why the latest replay's file could not be opened (it is refused before
    // opening when it is no regular file, so a pipe never blocks the reader);
    // empty when it opened. Read once finished() came.
    QString OpenFailure() const { return m_openFailure; }
    // How far the reader is through the file, 0 to 100.
    int PercentRead() const { return m_percent.load(); }

    // For a closing page: ends the replay after the block under way and joins
    // the reader without deadlock, without finished() (see LiveRun::Shutdown).
    void Shutdown();

signals:
    void finished();

private:
    // Resets the counters and the set, then runs `work` on a new thread.
    bool Launch(SampleSet &set, SampleSink &sink, bool journal, std::function<void()> work);
    void Replay(const QString &file, DataFilePath &path, SampleSet &set, RunFlags &flags, SampleSink &sink);
    void ReplayJournalFile(const QString &journal, SampleSet &set, RunFlags &flags, SampleSink &sink);
    void OnThreadFinished(quint64 generation);

    std::atomic<bool> m_cancel{false};
    std::atomic<uint64_t> m_frames{0};
    std::atomic<uint64_t> m_misfits{0};
    QString m_openFailure;
    std::atomic<qint64> m_bytesRead{0};
    std::atomic<qint64> m_bytesTotal{0};
    bool m_journalMode = false;
    // Written by the reader thread, read once it has ended.
    QString m_journalProblem;
    bool m_journalDamaged = false;
    qint64 m_journalStoppedAt = 0;
    std::atomic<double> m_journalRate{0};
    std::atomic<int> m_percent{0};
    QThread *m_thread = nullptr;
    SampleSink *m_sink = nullptr;
    quint64 m_generation = 0;
};
