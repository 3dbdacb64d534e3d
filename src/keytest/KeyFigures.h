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
    // The SNR a key needs, in tenths: judged on the value as shown.
    static constexpr int kMinimumSnrTenths = 50;

    bool detected = false;           // a touch change was measured
    uint32_t suggested = 0;
    int32_t noisePeakToPeak = 0;
    double snr = 0;                  // touch change / noise peak-to-peak (at least 1)
    int snrTenths = 0;               // snr rounded to tenths (SnrTenths): what is shown and judged
    int32_t falseDetectionMargin = 0;
    int32_t detectionMargin = 0;
    double falseDetectionShare = 0;  // of the suggested threshold; 0 when it is 0 (HasShares)
    double detectionShare = 0;
    int worstChannel = -1;           // -1: no other channel was tested
    double worstShare = 0;

    // A suggestion of 0 gives the margins no share.
    bool HasShares() const { return detected && suggested > 0; }
    bool SnrTooLow() const { return detected && snrTenths < kMinimumSnrTenths; }
    bool MarginsNegative() const { return detected && (falseDetectionMargin < 0 || detectionMargin < 0); }
    bool CrossTalkTooHigh() const { return detected && worstChannel >= 0 && worstShare >= kCrossTalkLimit; }
    // The key passes with an SNR of at least 5 and both margins above 0.
    bool Passes() const
    {
        return detected && snrTenths >= kMinimumSnrTenths && falseDetectionMargin > 0 && detectionMargin > 0;
    }
};

KeyFigures ComputeKeyFigures(const KeyRecord &key, int percent);

// A touch change over a noise peak-to-peak (at least 1), rounded half up to
// tenths in whole numbers, so 4.85 is 49 on every platform and in every view.
int SnrTenths(uint32_t touchChange, int32_t peakToPeak);
// The one way a ratio is written, in the dialog, the table, JSON and the
// report: tenths as "4.9".
QString RatioText(int tenths);
// A margin with its share of the suggestion, "+20 (25%)"; only the counts
// when the suggestion is 0.
QString MarginWithShareText(int32_t counts, double share, bool hasShare);

// Short texts for tables: "+20/+70" (both margins), "TK5 32%" (the worst
// cross-talk, "-" when no other channel was tested), a share as "25%".
QString MarginsText(const KeyFigures &figures);
QString CrossTalkText(const KeyFigures &figures);
QString ShareText(double share);
// The key test's ninth column: margins and worst cross-talk, "-" when
// nothing was detected.
QString MarginsCellText(const KeyFigures &figures);
