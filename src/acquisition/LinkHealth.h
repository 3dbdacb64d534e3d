#pragma once

#include <atomic>
#include <cstdint>

// How a live run's link is doing, for the page's status line. The reader
// thread only bumps these (relaxed atomics, once per chunk, no strings); the
// user-interface thread reads a Snapshot and formats it. Times are
// milliseconds since the epoch, 0 for none.
struct LinkHealth
{
    struct Snapshot
    {
        uint64_t receivedBytes = 0;
        uint64_t goodFrames = 0;
        uint64_t badChecksumFrames = 0;
        uint64_t skippedBytes = 0;
        int64_t lostAtMs = 0;     // the port is gone since then; 0 while held
        int64_t lastLostAtMs = 0; // the drop that the last return ended
        int64_t backAtMs = 0;     // the last return of the port
        uint32_t returns = 0;
    };

    std::atomic<uint64_t> receivedBytes{0};
    std::atomic<uint64_t> goodFrames{0};
    std::atomic<uint64_t> badChecksumFrames{0};
    std::atomic<uint64_t> skippedBytes{0};
    std::atomic<int64_t> lostAtMs{0};
    std::atomic<int64_t> lastLostAtMs{0};
    std::atomic<int64_t> backAtMs{0};
    std::atomic<uint32_t> returns{0};

    // Before a run starts.
    void Reset();
    // The reader lost the port at `nowMs` (kept when already lost).
    void Lost(int64_t nowMs);
    // The reader holds the port again at `nowMs` after a loss.
    void Back(int64_t nowMs);
    Snapshot Read() const;
};
