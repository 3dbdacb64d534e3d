#pragma once

#include <QString>

#include <cstdint>

struct KeyRecord;

// The design figures of one tested key at a percentage from 1 to 100 (0: none,
// see SuggestedThreshold):
// - false-detection margin: suggested threshold - noise maximum; how far the
//   noise stays below the threshold;
// - detection margin: smallest detected press mean - suggested threshold; how
//   far the weakest press stays above it;
// both in counts and as a share of the suggested threshold;
// - cross-talk: the largest difference another tested channel showed while
//   the key's press streaks ran, as a share of the key's touch change; the
//   worst such channel.
struct KeyFigures
{
    // Cross-talk from this share on is a fault.
    static constexpr double kCrossTalkLimit = 0.5;
    static constexpr double kMinimumSnr = 5.0;

    bool detected = false;           // a touch change was measured
    uint32_t suggested = 0;
    int32_t noisePeakToPeak = 0;
    double snr = 0;                  // touch change / noise peak-to-peak (at least 1)
    int32_t falseDetectionMargin = 0;
    int32_t detectionMargin = 0;
    double falseDetectionShare = 0;  // of the suggested threshold; 0 when it is 0
    double detectionShare = 0;
    int worstChannel = -1;           // -1: no other channel was tested
    double worstShare = 0;

    bool MarginsNegative() const { return detected && (falseDetectionMargin < 0 || detectionMargin < 0); }
    bool CrossTalkTooHigh() const { return detected && worstChannel >= 0 && worstShare >= kCrossTalkLimit; }
    // The key passes with an SNR of at least 5 and both margins above 0.
    bool Passes() const
    {
        return detected && snr >= kMinimumSnr && falseDetectionMargin > 0 && detectionMargin > 0;
    }
};

KeyFigures ComputeKeyFigures(const KeyRecord &key, int percent);

// Short texts for tables: "+20/+70" (both margins), "TK5 32%" (the worst
// cross-talk, "-" when no other channel was tested), a share as "25%".
QString MarginsText(const KeyFigures &figures);
QString CrossTalkText(const KeyFigures &figures);
QString ShareText(double share);
// The key test's ninth column: margins and worst cross-talk, "-" when
// nothing was detected.
QString MarginsCellText(const KeyFigures &figures);
