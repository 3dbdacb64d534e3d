/*
 * Builds the texts of one channel's tile from a KeyStatus::Channel snapshot. The level line shows
 * which source set the touch level, the noise and SNR lines show "-" until their figures are
 * known, and the SNR is flagged low against the same limit the key test uses.
 */
#include "KeyStatusTile.h"

#include "KeyFigures.h"

KeyStatusTile MakeKeyStatusTile(const KeyStatus::Channel &c, int keyNumber, KeyStatus::LevelSource source,
                                bool thresholdsKnown)
{
    KeyStatusTile tile;
    // The channel number is padded to two digits, so channel 3 reads "TK03".
    tile.title = QStringLiteral("TK%1").arg(c.channel, 2, 10, QLatin1Char('0'));
    if (keyNumber > 0)
        tile.title += QStringLiteral("  Key%1").arg(keyNumber);
    const QString none = QStringLiteral("-");
    tile.difference = QStringLiteral("差值 %1").arg(c.hasSample ? QString::number(c.difference) : none);
    // Four level texts are checked in order: no sample yet, no level, a device threshold, or the
    // compare value, which is marked when the thresholds are unknown.
    if (!c.hasSample)
        tile.level = QString();
    else if (c.level <= 0)
        tile.level = QStringLiteral("不判断触摸");
    else if (source == KeyStatus::LevelSource::DeviceThresholds)
        tile.level = QStringLiteral("阈值 %1").arg(c.level);
    else if (thresholdsKnown)
        tile.level = QStringLiteral("比较值 %1").arg(c.level);
    else
        tile.level = QStringLiteral("比较值 %1（阈值未知）").arg(c.level);
    if (c.noisePeakToPeak < 0)
        tile.noise = QStringLiteral("噪声 -");
    else
        tile.noise = QStringLiteral("噪声 %1  σ %2").arg(QString::number(c.noisePeakToPeak), QString::number(c.noiseStdDev, 'f', 1));
    tile.snr = QStringLiteral("信噪比 %1").arg(c.snrTenths < 0 ? none : RatioText(c.snrTenths));
    // Only a known SNR can be flagged low; the unknown value -1 is never drawn red.
    tile.snrLow = c.snrTenths >= 0 && c.snrTenths < KeyFigures::kMinimumSnrTenths;
    tile.touches = QStringLiteral("触摸 %1").arg(c.touchCount);
    return tile;
}
