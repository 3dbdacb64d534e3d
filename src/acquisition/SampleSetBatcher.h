#pragma once

#include "model/SampleSink.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

// Between a replay's reader thread and a sink that hands each call to the
// user-interface thread (BlockingSinkAdapter): the sets for the views are
// copied into a small pool and handed on together, in one DeliverBatchToViews
// call, once the pool is full or the oldest waiting set has waited
// `maxWait`. Each thread switch costs far more than copying a set, so a
// replay that crossed threads once per set spent most of its time switching.
//
// The receiver gets every set, zero-frame sets included, in the order they
// came. Every other call that reaches the receiver (panel, key test, end)
// first hands on what is waiting, so nothing overtakes a set delivered
// before it. RecordSampleSet, DisplayOn and KeyTestRunning go straight
// through (they stay on the calling thread anyway). Call Flush() once the
// producer has delivered its last set: a destroyed batcher drops what waits.
class SampleSetBatcher : public SampleSink
{
public:
    static constexpr int kDefaultMaxSets = 64;
    static constexpr std::chrono::milliseconds kDefaultMaxWait{50};

    // `framesDelivered`, when given, grows by each set's frame count once its
    // batch call has returned.
    explicit SampleSetBatcher(SampleSink &target, std::atomic<uint64_t> *framesDelivered = nullptr,
                              int maxSets = kDefaultMaxSets,
                              std::chrono::milliseconds maxWait = kDefaultMaxWait);
    ~SampleSetBatcher() override;

    void RebuildChannelPanel(const SampleSet &set) override;
    void ShowReplayChannels(const SampleSet &set) override;
    void RecordSampleSet(const SampleSet &set) override;
    bool DisplayOn() const override;
    bool KeyTestRunning() const override;
    void DeliverToViews(const SampleSet &set) override;
    void DeliverBatchToViews(const SampleSet *sets, int count) override;
    void DeliverToKeyTest(const SampleSet &set) override;
    void AcquisitionEnd() override;

    // Hands on the waiting sets now.
    void Flush();

private:
    SampleSink &m_target;
    std::atomic<uint64_t> *m_framesDelivered;
    const int m_maxSets;
    const std::chrono::milliseconds m_maxWait;
    std::unique_ptr<SampleSet[]> m_pool;
    int m_waiting = 0;
    std::chrono::steady_clock::time_point m_firstWaiting;
};
