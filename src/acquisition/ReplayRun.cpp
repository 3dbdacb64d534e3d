#include "ReplayRun.h"

#include "BlockingSinkAdapter.h"
#include "DataFilePath.h"
#include "DataFileReader.h"
#include "RunFlags.h"
#include "model/SampleSet.h"
#include "model/SampleSink.h"

#include <QThread>

ReplayRun::ReplayRun(QObject *parent) : QObject(parent) {}

ReplayRun::~ReplayRun()
{
    Shutdown();
}

bool ReplayRun::Start(const QString &file, DataFilePath &path, SampleSet &set, RunFlags &flags, SampleSink &sink)
{
    if (m_thread)
        return false;
    set.sampleCount = 0;
    set.channelCount = 0;
    set.sampleCounter = 0;
    m_cancel.store(false);
    m_frames.store(0);
    m_misfits.store(0);
    m_openFailure.clear();
    m_sink = &sink;
    const quint64 generation = ++m_generation;
    m_thread = QThread::create([this, file, &path, &set, &flags, &sink] { Replay(file, path, set, flags, sink); });
    connect(m_thread, &QThread::finished, this, [this, generation] { OnThreadFinished(generation); },
            Qt::QueuedConnection);
    m_thread->start(QThread::NormalPriority);
    return true;
}

void ReplayRun::Replay(const QString &file, DataFilePath &path, SampleSet &set, RunFlags &flags, SampleSink &sink)
{
    DataFileReader reader;
    if (const auto opened = reader.Open(file); opened != DataFileReader::OpenResult::Opened) {
        // Read on the user-interface thread only after the thread has ended.
        if (opened == DataFileReader::OpenResult::CannotOpen)
            m_openFailure = reader.OpenFailure();
        path.Clear();
        return;
    }
    reader.ApplyChannelList(set);
    if (flags.panelRefresh) {
        sink.ShowReplayChannels(set);
        flags.panelRefresh = false;
    }
    do {
        reader.ReadBlock(set);
        m_misfits.store(reader.MisfitLines());
        sink.DeliverToViews(set);
        m_frames.fetch_add(uint64_t(set.sampleCount));
    } while (!reader.AtEnd() && !m_cancel.load());
    set.sampleCount = 0;
    set.channelCount = 0;
    set.sampleCounter = 0;
    flags.panelRefresh = true;
    path.Clear();
}

void ReplayRun::OnThreadFinished(quint64 generation)
{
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
    JoinReaderThread(*m_thread, *m_sink);
    delete m_thread;
    m_thread = nullptr;
}
