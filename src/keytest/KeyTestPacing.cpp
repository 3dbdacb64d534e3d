#include "KeyTestPacing.h"

#include <algorithm>
#include <cmath>

KeyTestPacing KeyTestPacing::ForRate(double framesPerSecond)
{
    KeyTestPacing p;
    if (!(framesPerSecond > 0)) // also NaN
        return p;
    // Whole frames per second, as stated: a test of the recording at the
    // stated rate (kelvra-cli keytest --rate) then counts the same frames.
    p.framesPerSecond = std::round(std::min(framesPerSecond, kMaxRate));
    p.noiseFrames = p.Scaled(kBaseNoise);
    p.pressStreak = p.Scaled(kBasePress);
    p.releaseStreak = p.Scaled(kBaseRelease);
    p.attemptFrames = p.Scaled(kBaseAttempt);
    return p;
}

int KeyTestPacing::Scaled(int baseFrames) const
{
    if (framesPerSecond <= kBaseRate)
        return baseFrames;
    return int(std::lround(baseFrames * framesPerSecond / kBaseRate));
}

QString SecondsText(double seconds)
{
    // Two decimals below 10 s tell 1.28 from 1.5; whole tenths above.
    return QStringLiteral("%1 秒").arg(seconds, 0, 'f', seconds < 10 ? 2 : 1);
}

QString KeyTestPacingText(const KeyTestPacing &pacing)
{
    const QString rate = pacing.framesPerSecond > 0
                             ? QStringLiteral("%1 帧/秒").arg(std::lround(pacing.framesPerSecond))
                             : QStringLiteral("帧率未知，按 100 帧/秒计");
    return QStringLiteral("按住 %1，松开 %2，每次最长等待 %3；噪声测量 %4（%5）")
        .arg(SecondsText(pacing.Seconds(pacing.pressStreak)), SecondsText(pacing.Seconds(pacing.releaseStreak)),
             SecondsText(pacing.Seconds(pacing.attemptFrames)), SecondsText(pacing.Seconds(pacing.noiseFrames)), rate);
}
