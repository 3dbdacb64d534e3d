/*
 * Averages a run's frame rate: RunFrameRate adds up the frames and milliseconds of the status
 * line's unbroken intervals, and JournalFrameRate turns successive index entries into spans and
 * prefers the inner ones. Both end in the free FramesPerSecond, which gives 0 under one second.
 */
#include "RunFrameRate.h"

#include "RunJournalFormat.h"

#include <algorithm>

void RunFrameRate::Add(const LinkHealth::Snapshot &before, const LinkHealth::Snapshot &now, int64_t elapsedMs)
{
    // Only intervals with frames all through: the first one also holds the
    // time it took to connect, and a lost or returning port its gap.
    if (elapsedMs <= 0 || before.goodFrames == 0 || now.lostAtMs != 0 || before.lostAtMs != 0 ||
        now.returns != before.returns || now.goodFrames < before.goodFrames)
        return;
    m_frames += now.goodFrames - before.goodFrames;
    m_ms += elapsedMs;
}

double FramesPerSecond(uint64_t frames, int64_t elapsedMs)
{
    // For example, 30 frames over 900 ms gives 0, not 33.3.
    if (frames == 0 || elapsedMs < 1000)
        return 0;
    return double(frames) * 1000.0 / double(elapsedMs);
}

double RunFrameRate::FramesPerSecond() const
{
    return ::FramesPerSecond(m_frames, m_ms);
}

void JournalFrameRate::Add(const RunJournalIndex &index)
{
    // A span is added only for an entry later in time with no fewer frames. The maxima still rise,
    // so a backward entry is skipped rather than measured against.
    if (index.elapsedMs > m_ms && index.frames >= m_frames)
        m_spans.push_back({index.frames - m_frames, index.elapsedMs - m_ms});
    m_frames = std::max(m_frames, index.frames);
    m_ms = std::max(m_ms, index.elapsedMs);
}

double JournalFrameRate::FramesPerSecond() const
{
    uint64_t inner = 0, all = 0;
    int64_t innerMs = 0, allMs = 0;
    for (size_t i = 0; i < m_spans.size(); ++i) {
        if (m_spans[i].frames == 0)
            continue;
        all += m_spans[i].frames;
        allMs += m_spans[i].ms;
        // A span is inner when the spans on both sides also had frames. With spans of 40, 50, 50
        // and 0 frames, only the second counts.
        if (i > 0 && i + 1 < m_spans.size() && m_spans[i - 1].frames > 0 && m_spans[i + 1].frames > 0) {
            inner += m_spans[i].frames;
            innerMs += m_spans[i].ms;
        }
    }
    return innerMs >= 1000 ? ::FramesPerSecond(inner, innerMs) : ::FramesPerSecond(all, allMs);
}
