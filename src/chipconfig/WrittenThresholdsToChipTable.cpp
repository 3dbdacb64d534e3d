/*
 * Re-reads a config header just written, copies the thresholds and enable digits of the written
 * channels into the chip the file name names, and stores that chip back through the table so its
 * viewers learn of it.
 */
#include "WrittenThresholdsToChipTable.h"

#include "ChipTable.h"
#include "ImportedHeaderChip.h"
#include "ReadConfigHeader.h"

#include <limits>

QString WrittenThresholdsToChipTable(ChipTable &table, const QString &path, const QByteArray &written,
                                     const QVector<int> &channels)
{
    const QString named = ImportedHeaderChip(path);
    if (named.isEmpty())
        return QString();
    const QStringList names = table.names();
    // The name found in the file is matched against the table's names, and the table's own
    // spelling is used for the lookup and the store.
    const int entry = FindChipEntry(names, named);
    if (entry < 0)
        return QString();
    const QString chipName = names[entry];
    ChipDefinition chip = table.lookup(chipName);
    const HeaderValues values = ReadHeaderValues(DecodeConfigHeader(written), chip);
    for (int n : channels) {
        // Channel numbers outside the fixed per-channel arrays are skipped.
        if (n < 0 || n >= kChannelCount)
            continue;
        // A threshold past the int32 range is clamped to its maximum; a define missing from the
        // header leaves the table's value.
        if (const auto threshold = values.threshold[size_t(n)])
            chip.ChannelThreshold[size_t(n)] =
                int32_t(std::min<double>(*threshold, std::numeric_limits<int32_t>::max()));
        if (const auto enable = values.enable[size_t(n)])
            chip.ChannelEnabled[size_t(n)] = uint8_t(*enable);
    }
    table.storeAndTell(chipName, chip);
    return chipName;
}

QString ConfigPageUpdatedText(const QString &chipName)
{
    return QStringLiteral("配置页已更新：芯片 %1 的阈值已改为写入的值。").arg(chipName);
}
