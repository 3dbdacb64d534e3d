/*
 * Replays either a data file or a live run's journal on a reader thread. Both paths start through
 * Launch, which resets the shared counters and the sample set, then starts the work with a
 * generation number. Data flows reader → (for journals) FrameParser → JournalReplaySink →
 * SampleSetBatcher → the page's sink. The counters are atomics read from any thread, while the
 * failure texts and damage flags are read only after finished(). As in LiveRun, OnThreadFinished
 * and Shutdown share the generation counter so that only one of them deletes the thread.
 */
#include "ReplayRun.h"

#include <functional>

#include "BlockingSinkAdapter.h"
#include "DataFilePath.h"
#include "DataFileReader.h"
#include "FrameParser.h"
#include "ReplayJournal.h"
#include "RunJournalReader.h"
#include "RunFlags.h"
#include "SampleSetBatcher.h"
#include "model/SampleSet.h"
#include "model/SampleSink.h"

#include <QThread>

#include <algorithm>

namespace {

// Between the journal's parser and the page: the parser's first-frame panel
// rebuild becomes a replay's panel, every set goes to the views whatever the
// pause, and nothing is recorded or key-tested.
class JournalReplaySink : public SampleSink
{
public:
    // `target` is the batcher, so sets reach the page only a batch at a time.
    explicit JournalReplaySink(SampleSink &target) : m_target(target) {}
    void RebuildChannelPanel(const SampleSet &set) override { m_target.ShowReplayChannels(set); }
    void RecordSampleSet(const SampleSet &) override {}
    // Always true, so a paused display still shows the replay.
    bool DisplayOn() const override { return true; }
    bool KeyTestRunning() const override { return false; }
    void DeliverToViews(const SampleSet &set) override { m_target.DeliverToViews(set); }
    void DeliverToKeyTest(const SampleSet &) override {}
    void AcquisitionEnd() override {}

private:
    SampleSink &m_target;
};

} // namespace

ReplayRun::ReplayRun(QObject *parent) : QObject(parent) {}

ReplayRun::~ReplayRun()
{
    Shutdown();
}

bool ReplayRun::Start(const QString &file, DataFilePath &path, SampleSet &set, RunFlags &flags, SampleSink &sink)
{
    return Launch(set, sink, false, [this, file, &path, &set, &flags, &sink] { Replay(file, path, set, flags, sink); });
}

bool ReplayRun::StartJournal(const QString &journal, SampleSet &set, RunFlags &flags, SampleSink &sink)
{
    return Launch(set, sink, true,
                  [this, journal, &set, &flags, &sink] { ReplayJournalFile(journal, set, flags, sink); });
}

bool ReplayRun::Launch(SampleSet &set, SampleSink &sink, bool journal, std::function<void()> work)
{
    if (m_thread)
        return false;
    // The set is reset on the calling thread before the reader thread exists, so no two threads
    // touch it at once.
    set.sampleCount = 0;
    set.channelCount = 0;
    set.sampleCounter = 0;
    m_cancel.store(false);
    m_frames.store(0);
    m_misfits.store(0);
    m_bytesRead.store(0);
    m_bytesTotal.store(0);
    m_percent.store(0);
    m_journalMode = journal;
    m_openFailure.clear();
    m_journalProblem.clear();
    m_journalDamaged = false;
    m_journalStoppedAt = 0;
    m_journalRate.store(0);
    m_sink = &sink;
    // The generation matches a queued finished signal to this replay; Shutdown bumps it so a late
    // signal is ignored.
    const quint64 generation = ++m_generation;
    m_thread = QThread::create(std::move(work));
    connect(m_thread, &QThread::finished, this, [this, generation] { OnThreadFinished(generation); },
            Qt::QueuedConnection);
    m_thread->start(QThread::NormalPriority);
    return true;
}

void ReplayRun::ReplayJournalFile(const QString &journal, SampleSet &set, RunFlags &flags, SampleSink &sink)
{
    RunJournalReader reader;
    // When the journal cannot be opened, m_journalProblem holds why and nothing is delivered. The
    // set is still reset and the panel flag still set below.
    if (reader.Open(journal, &m_journalProblem)) {
        m_bytesTotal.store(reader.FileBytes());
        // The batcher counts delivered frames into m_frames. The parser is built per replay, so
        // the journal's frames are numbered afresh.
        SampleSetBatcher batcher(sink, &m_frames);
        JournalReplaySink replaySink(batcher);
        FrameParser parser(set, flags, replaySink);
        const JournalReplayResult result =
            ReplayJournal(reader, parser, &m_cancel, &m_bytesRead, &m_journalRate);
        // Flush hands over the last partial batch, which would otherwise never reach the views.
        batcher.Flush();
        m_journalDamaged = result.damaged;
        m_journalStoppedAt = result.stoppedAt;
    }
    // Reset to empty so the next run starts clean, and panelRefresh makes the next first frame
    // rebuild the channel panel.
    set.sampleCount = 0;
    set.channelCount = 0;
    set.sampleCounter = 0;
    flags.panelRefresh = true;
}

void ReplayRun::Replay(const QString &file, DataFilePath &path, SampleSet &set, RunFlags &flags, SampleSink &sink)
{
    DataFileReader reader;
    // Only CannotOpen records a failure text; other refusals end the replay with m_openFailure
    // empty.
    if (const auto opened = reader.Open(file); opened != DataFileReader::OpenResult::Opened) {
        // Read on the user-interface thread only after the thread has ended.
        if (opened == DataFileReader::OpenResult::CannotOpen)
            m_openFailure = reader.OpenFailure();
        path.Clear();
        return;
    }
    reader.ApplyChannelList(set);
    // The panel is rebuilt only when the flag asks for it; clearing the flag keeps a later first
    // set from rebuilding it again.
    if (flags.panelRefresh) {
        sink.ShowReplayChannels(set);
        flags.panelRefresh = false;
    }
    SampleSetBatcher batcher(sink, &m_frames);
    // The do-while sends at least one block, even when the file is already at its end, so a
    // 0-frame block is delivered too.
    do {
        reader.ReadBlock(set);
        m_misfits.store(reader.MisfitLines());
        batcher.DeliverToViews(set);
        if (const int64_t size = reader.SizeInBytes(); size > 0)
            m_percent.store(int(std::clamp<int64_t>(reader.BytesConsumed() * 100 / size, 0, 100)));
    } while (!reader.AtEnd() && !m_cancel.load());
    batcher.Flush();
    // A cancelled replay keeps its last real percentage rather than showing 100.
    if (!m_cancel.load())
        m_percent.store(100);
    set.sampleCount = 0;
    set.channelCount = 0;
    set.sampleCounter = 0;
    flags.panelRefresh = true;
    path.Clear();
}

void ReplayRun::OnThreadFinished(quint64 generation)
{
    // A replay already ended by Shutdown has a newer generation or no thread, so it is left alone.
    if (generation != m_generation || !m_thread)
        return; // a replay that Shutdown() already ended
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    emit finished();
}

void ReplayRun::Shutdown()
{
    if (!m_thread)
        return;
    ++m_generation; // no finished() for this replay
    m_cancel.store(true);
    // The cancel flag set just before makes the reader stop after its current block, so the join
    // can finish.
    JoinReaderThread(*m_thread, *m_sink);
    delete m_thread;
    m_thread = nullptr;
}
