/*
 * Holds link counters and loss times that the reader thread updates and the interface thread
 * reads. Each field is its own relaxed atomic, so a Snapshot is read field by field rather than as
 * one consistent set. Zero means "none" for every time.
 */
#include "LinkHealth.h"

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

void LinkHealth::Reset()
{
    for (std::atomic<uint64_t> *c : {&receivedBytes, &goodFrames, &badChecksumFrames, &skippedBytes})
        c->store(0, kRelaxed);
    for (std::atomic<int64_t> *t : {&lostAtMs, &lastLostAtMs, &backAtMs})
        t->store(0, kRelaxed);
    returns.store(0, kRelaxed);
}

void LinkHealth::Lost(int64_t nowMs)
{
    // Only the first Lost of an outage sets the time, so repeated calls keep its start.
    if (lostAtMs.load(kRelaxed) == 0)
        lostAtMs.store(nowMs, kRelaxed);
}

void LinkHealth::Back(int64_t nowMs)
{
    const int64_t since = lostAtMs.load(kRelaxed);
    // Back without a preceding loss changes nothing and does not count as a return.
    if (since == 0)
        return;
    lastLostAtMs.store(since, kRelaxed);
    backAtMs.store(nowMs, kRelaxed);
    returns.fetch_add(1, kRelaxed);
    // Cleared last, after the outage has been copied into lastLostAtMs and the return counted.
    lostAtMs.store(0, kRelaxed);
}

LinkHealth::Snapshot LinkHealth::Read() const
{
    Snapshot s;
    s.receivedBytes = receivedBytes.load(kRelaxed);
    s.goodFrames = goodFrames.load(kRelaxed);
    s.badChecksumFrames = badChecksumFrames.load(kRelaxed);
    s.skippedBytes = skippedBytes.load(kRelaxed);
    s.lostAtMs = lostAtMs.load(kRelaxed);
    s.lastLostAtMs = lastLostAtMs.load(kRelaxed);
    s.backAtMs = backAtMs.load(kRelaxed);
    s.returns = returns.load(kRelaxed);
    return s;
}
