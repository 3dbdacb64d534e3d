#pragma once

#include "model/SampleSink.h"

#include <QObject>

#include <atomic>

// Forwards the reader thread's sink calls to a sink that lives on this
// object's thread (the user-interface thread), blocking the reader until the
// call has been handled there (Qt::BlockingQueuedConnection), so no receiver
// ever sees a half-written sample set.
//
// Forwarded, blocking: RebuildChannelPanel, ShowReplayChannels, DeliverToViews,
// DeliverBatchToViews (the whole batch in one call), DeliverToKeyTest,
// AcquisitionEnd. Called directly on the reader thread: DisplayOn,
// KeyTestRunning (atomics) and RecordSampleSet (file writing stays off the
// user-interface thread).
//
// Shutdown. The user-interface thread must never wait for a reader that may be
// blocked in a forwarded call: that call can only complete on the thread that
// is waiting. So a closing page does not just join the reader:
//   1. Close() (user-interface thread): from now on every forwarded call is
//      skipped, whether it is still to come or already waiting in the queue.
//   2. The owner of the reader joins it in short waits, calling RunPending()
//      between them; that handles (skips) any call the reader queued before it
//      saw the close, which releases the reader. LiveRun::Shutdown() does this.
// A call already being handled when Close() runs completes normally.
// Destroy the adapter only after the reader has ended.
class BlockingSinkAdapter : public QObject, public SampleSink
{
    Q_OBJECT
public:
    explicit BlockingSinkAdapter(SampleSink &target, QObject *parent = nullptr);

    void RebuildChannelPanel(const SampleSet &set) override;
    void ShowReplayChannels(const SampleSet &set) override;
    void RecordSampleSet(const SampleSet &set) override;
    bool DisplayOn() const override;
    bool KeyTestRunning() const override;
    void DeliverToViews(const SampleSet &set) override;
    void DeliverBatchToViews(const SampleSet *sets, int count) override;
    void DeliverToKeyTest(const SampleSet &set) override;
    void AcquisitionEnd() override;

    // User-interface thread. Permanent: skip every forwarded call from now on.
    void Close();
    bool IsClosed() const { return m_closed.load(); }
    // User-interface thread: handle the forwarded calls waiting in the queue now.
    void RunPending();

private:
    template<typename Call>
    void Forward(Call call);

    SampleSink &m_target;
    std::atomic<bool> m_closed{false};
};

class QThread;

// Joins a reader thread that calls `sink`, for an owner that is going away:
// when the sink is a BlockingSinkAdapter it is closed first and its waiting
// calls are run between short waits (both steps above). The reader must be
// told to stop before.
void JoinReaderThread(QThread &thread, SampleSink &sink);
