#include "RunFrameRate.h"

void RunFrameRate::Add(const LinkHealth::Snapshot &before, const LinkHealth::Snapshot &now, int64_t elapsedMs)
{
    if (elapsedMs <= 0 || now.lostAtMs != 0 || before.lostAtMs != 0 || now.returns != before.returns
        || now.goodFrames < before.goodFrames)
        return;
    m_frames += now.goodFrames - before.goodFrames;
    m_ms += elapsedMs;
}

double FramesPerSecond(uint64_t frames, int64_t elapsedMs)
{
    if (frames == 0 || elapsedMs < 1000)
        return 0;
    return double(frames) * 1000.0 / double(elapsedMs);
}

double RunFrameRate::FramesPerSecond() const
{
    return ::FramesPerSecond(m_frames, m_ms);
}
