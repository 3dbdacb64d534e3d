#pragma once

#include "LinkHealth.h"

#include <cstdint>
#include <vector>

struct RunJournalIndex;

// The frame rate of a live run, for its time axis: measured from the same
// snapshots of the link's counters, over the same intervals, as the status
// line's frames per second, but over the whole run, so that it settles
// instead of following each second's jitter. An interval in which the port
// was lost or came back is left out: frames did not flow through all of it.
// Frames per second from a count over a time (a run's frames and time, or a
// journal's last index entry); 0 (not known) before a whole second has passed
// or while no frame came.
double FramesPerSecond(uint64_t frames, int64_t elapsedMs);

class RunFrameRate
{
public:
    // At the start of a run.
    void Reset() { *this = {}; }
    // One interval of the status line: its first and last snapshot, `elapsedMs` apart.
    void Add(const LinkHealth::Snapshot &before, const LinkHealth::Snapshot &now, int64_t elapsedMs);
    // Frames per second over the intervals counted; 0 (not known) before a whole second.
    double FramesPerSecond() const;

private:
    uint64_t m_frames = 0;
    int64_t m_ms = 0;
};

// The frame rate of a journaled run, from its index entries (about one a
// second: frames so far and the time). Only the spans in which frames came
// count, and of those the ones between two others in which frames came too:
// the first and the last span hold part of the time before the first frame
// and after the last one (connecting, a silence before the stop). A run too
// short for that counts all its spans with frames.
class JournalFrameRate
{
public:
    void Add(const RunJournalIndex &index);
    // 0 (not known) before a whole second of frames.
    double FramesPerSecond() const;

private:
    struct Span
    {
        uint64_t frames;
        int64_t ms;
    };
    std::vector<Span> m_spans;
    uint64_t m_frames = 0;
    int64_t m_ms = 0;
};
