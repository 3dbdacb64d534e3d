/*
 * Passes sink calls from a reader thread to a target sink on the adapter's own thread, blocking
 * the reader until each is handled. After Close(), forwarded calls are skipped but still release
 * the reader, and JoinReaderThread drains the queue between short waits so shutdown cannot
 * deadlock.
 */
#include "BlockingSinkAdapter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

BlockingSinkAdapter::BlockingSinkAdapter(SampleSink &target, QObject *parent)
    : QObject(parent), m_target(target)
{
}

template<typename Call>
void BlockingSinkAdapter::Forward(Call call)
{
    if (m_closed.load())
        return;
    if (QThread::currentThread() == thread()) { // a blocking queued call to oneself would deadlock
        call();
        return;
    }
    // Capturing `call` by reference works because the reader stays blocked in this frame until the
    // queued lambda has run or been skipped.
    QMetaObject::invokeMethod(
        this,
        [this, &call] {
            // Checked again here: a call queued before Close() is skipped when RunPending handles
            // it, which still unblocks the reader.
            if (!m_closed.load())
                call();
        },
        Qt::BlockingQueuedConnection);
}

void BlockingSinkAdapter::RebuildChannelPanel(const SampleSet &set)
{
    Forward([&] { m_target.RebuildChannelPanel(set); });
}

void BlockingSinkAdapter::ShowReplayChannels(const SampleSet &set)
{
    Forward([&] { m_target.ShowReplayChannels(set); });
}

void BlockingSinkAdapter::RecordSampleSet(const SampleSet &set)
{
    if (!m_closed.load())
        m_target.RecordSampleSet(set);
}

bool BlockingSinkAdapter::DisplayOn() const
{
    return m_target.DisplayOn();
}

bool BlockingSinkAdapter::KeyTestRunning() const
{
    return m_target.KeyTestRunning();
}

void BlockingSinkAdapter::DeliverToViews(const SampleSet &set)
{
    Forward([&] { m_target.DeliverToViews(set); });
}

void BlockingSinkAdapter::DeliverBatchToViews(const SampleSet *sets, int count)
{
    Forward([&] { m_target.DeliverBatchToViews(sets, count); });
}

void BlockingSinkAdapter::DeliverToKeyTest(const SampleSet &set)
{
    Forward([&] { m_target.DeliverToKeyTest(set); });
}

void BlockingSinkAdapter::AcquisitionEnd()
{
    Forward([&] { m_target.AcquisitionEnd(); });
}

void BlockingSinkAdapter::Close()
{
    m_closed.store(true);
}

void BlockingSinkAdapter::RunPending()
{
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void JoinReaderThread(QThread &thread, SampleSink &sink)
{
    auto *adapter = dynamic_cast<BlockingSinkAdapter *>(&sink);
    if (adapter)
        adapter->Close();
    // Each 20 ms timeout drains queued calls, letting a reader blocked in Forward return and
    // finish.
    while (!thread.wait(QDeadlineTimer(20))) {
        if (adapter)
            adapter->RunPending();
    }
}
