/*
 * Builds the Chinese messages the page shows for out-of-range values: a refusal naming the first
 * failing enabled channel, and a notice that an option was put back to another value.
 */
#include "OutOfRangeTexts.h"

#include "LeadingInt32.h"
#include "ThresholdInRange.h"

ThresholdRefusal FindThresholdOutOfRange(const ChipDefinition &chip,
                                         const std::function<QString(int channel)> &typedThreshold)
{
    // Channels are tried from 0 upward, so the refusal names the lowest failing channel;
    // unavailable or disabled channels are never read.
    for (int n = 0; n < kChannelCount; ++n) {
        if (!chip.ChannelAvailable[size_t(n)] || !chip.ChannelEnabled[size_t(n)])
            continue;
        const QString typed = typedThreshold(n).trimmed();
        // The page reads a threshold as it always has (its leading number).
        if (ThresholdInRange(chip, uint32_t(LeadingInt32(typed))))
            continue;
        // An empty entry is shown as "（空）" rather than as a blank in the message.
        return {n, QStringLiteral("TK%1 的阈值 %2 超出芯片允许的范围 %3 到 %4，请修改后再导出。")
                       .arg(QString::number(n), typed.isEmpty() ? QStringLiteral("（空）") : typed,
                            QString::number(chip.Threshold_Min), QString::number(chip.Threshold_Max))};
    }
    return {};
}

QString OptionOutOfRangeText(const ConfigItem &item, const QString &typed, const QString &restored)
{
    // The limits are printed without decimals, so an ItemMax of 255.0 reads "255".
    return QStringLiteral("“%1”的值 %2 超出范围 %3 到 %4，已恢复为 %5。")
        .arg(item.Name, typed.trimmed(), QString::number(item.ItemMin, 'f', 0), QString::number(item.ItemMax, 'f', 0),
             restored);
}
