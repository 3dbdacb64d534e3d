/*
 * Turns one key's test record into its design figures and renders those figures as short texts.
 * ComputeKeyFigures fills a KeyFigures from the record's touch change, noise extremes, press means
 * and neighbour readings. The text functions then format it. MarginsCellText joins MarginsText and
 * CrossTalkText, and the SNR it shows comes from the rounding in SnrTenths.
 */
#include "KeyFigures.h"

#include "KeyTestRecord.h"
#include "SuggestedThreshold.h"

#include <algorithm>
#include <cmath>

KeyFigures ComputeKeyFigures(const KeyRecord &key, int percent)
{
    KeyFigures f;
    f.noisePeakToPeak = int32_t(key.noiseMax) - int32_t(key.noiseMin);
    // With no touch change, only the noise peak-to-peak is filled; detected stays false, so every
    // judgement in KeyFigures reports false.
    if (key.touchChange == 0)
        return f;
    f.detected = true;
    f.suggested = SuggestedThreshold(key.touchChange, percent);
    // The noise is taken as at least 1, so a perfectly quiet key does not divide by zero.
    f.snr = double(key.touchChange) / double(std::max(1, f.noisePeakToPeak));
    f.snrTenths = SnrTenths(key.touchChange, f.noisePeakToPeak);

    const int32_t suggested = int32_t(f.suggested);
    // The weakest press starts at the touch change, and presses with a mean of 0 are skipped. For
    // example, touch change 80 and press means 70, 0 and 90 give 70; with a suggestion of 50 the
    // detection margin is +20.
    int32_t weakest = key.touchChange;
    for (const KeyPressTrace &p : key.presses)
        if (p.mean != 0)
            weakest = std::min<int32_t>(weakest, p.mean);
    f.falseDetectionMargin = suggested - key.noiseMax;
    f.detectionMargin = weakest - suggested;
    // A suggestion of 0 leaves both shares at 0 rather than dividing by zero.
    if (suggested > 0) {
        f.falseDetectionShare = double(f.falseDetectionMargin) / suggested;
        f.detectionShare = double(f.detectionMargin) / suggested;
    }

    for (const KeyNeighbour &n : key.neighbours) {
        const double share = double(n.largest) / double(key.touchChange);
        // The first neighbour is always taken; on a tie the earlier channel stays the worst.
        if (f.worstChannel < 0 || share > f.worstShare) {
            f.worstChannel = n.channel;
            f.worstShare = share;
        }
    }
    return f;
}

int SnrTenths(uint32_t touchChange, int32_t peakToPeak)
{
    const int64_t p = std::max<int64_t>(1, peakToPeak);
    // Adding p before dividing by 2p rounds half up in integers: 97 over 20 gives (1940+20)/40 =
    // 49, shown as 4.9.
    return int((20 * int64_t(touchChange) + p) / (2 * p));
}

QString RatioText(int tenths)
{
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

QString MarginWithShareText(int32_t counts, double share, bool hasShare)
{
    const QString number = QString::asprintf("%+d", counts);
    return hasShare ? QStringLiteral("%1 (%2)").arg(number, ShareText(share)) : number;
}

QString ShareText(double share)
{
    // A share of 0.25 gives "25%".
    return QStringLiteral("%1%").arg(std::lround(share * 100));
}

QString MarginsText(const KeyFigures &f)
{
    return QStringLiteral("%1/%2")
        .arg(QString::asprintf("%+d", f.falseDetectionMargin), QString::asprintf("%+d", f.detectionMargin));
}

QString CrossTalkText(const KeyFigures &f)
{
    if (f.worstChannel < 0)
        return QStringLiteral("-");
    return QStringLiteral("TK%1 %2").arg(QString::number(f.worstChannel), ShareText(f.worstShare));
}

QString MarginsCellText(const KeyFigures &f)
{
    if (!f.detected)
        return QStringLiteral("-");
    return MarginsText(f) + u' ' + CrossTalkText(f);
}
