/*
 * Wraps a SampleSink and batches the sample sets meant for its views. Each set is copied into a
 * fixed pool and sent on in one DeliverBatchToViews call when the pool is full or the oldest
 * waiting set has waited maxWait. Calls that rebuild channels, feed the key test or end the
 * acquisition flush first, so the target sees sets in arrival order. After each delivery the
 * batch's sample counts are added to the optional frame counter.
 */
#include "SampleSetBatcher.h"

#include "model/CopySampleSet.h"
#include "model/SampleSet.h"

#include <algorithm>

// maxSets is raised to at least 1, and the pool is sized once from it.
SampleSetBatcher::SampleSetBatcher(SampleSink &target, std::atomic<uint64_t> *framesDelivered, int maxSets,
                                   std::chrono::milliseconds maxWait)
    : m_target(target),
      m_framesDelivered(framesDelivered),
      m_maxSets(std::max(maxSets, 1)),
      m_maxWait(maxWait),
      m_pool(std::make_unique<SampleSet[]>(size_t(m_maxSets)))
{
}

SampleSetBatcher::~SampleSetBatcher() = default;

void SampleSetBatcher::Flush()
{
    if (m_waiting == 0)
        return;
    const int count = m_waiting;
    // The count is cleared before the target is called.
    m_waiting = 0;
    m_target.DeliverBatchToViews(m_pool.get(), count);
    if (m_framesDelivered) {
        uint64_t frames = 0;
        for (int i = 0; i < count; ++i)
            frames += uint64_t(std::max(m_pool[i].sampleCount, 0));
        m_framesDelivered->fetch_add(frames);
    }
}

void SampleSetBatcher::DeliverToViews(const SampleSet &set)
{
    // Age is checked only when a set arrives, since no timer runs. A lone waiting set stays until
    // the next set or the next flushing call.
    const auto now = std::chrono::steady_clock::now();
    if (m_waiting == 0)
        m_firstWaiting = now;
    CopySampleSet(set, m_pool[m_waiting]);
    ++m_waiting;
    // Example: with maxSets 8, the eighth waiting set sends all eight.
    if (m_waiting == m_maxSets || now - m_firstWaiting >= m_maxWait)
        Flush();
}

void SampleSetBatcher::DeliverBatchToViews(const SampleSet *sets, int count)
{
    for (int i = 0; i < count; ++i)
        DeliverToViews(sets[i]);
}

void SampleSetBatcher::RebuildChannelPanel(const SampleSet &set)
{
    Flush();
    m_target.RebuildChannelPanel(set);
}

void SampleSetBatcher::ShowReplayChannels(const SampleSet &set)
{
    Flush();
    m_target.ShowReplayChannels(set);
}

void SampleSetBatcher::RecordSampleSet(const SampleSet &set)
{
    // Recording goes straight to the target, and waiting sets are not flushed first.
    m_target.RecordSampleSet(set);
}

bool SampleSetBatcher::DisplayOn() const
{
    return m_target.DisplayOn();
}

bool SampleSetBatcher::KeyTestRunning() const
{
    return m_target.KeyTestRunning();
}

void SampleSetBatcher::DeliverToKeyTest(const SampleSet &set)
{
    Flush();
    m_target.DeliverToKeyTest(set);
}

void SampleSetBatcher::AcquisitionEnd()
{
    Flush();
    m_target.AcquisitionEnd();
}
