#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class ChipTable;

// The chip table owns the configuration page's thresholds: after thresholds
// were written into a config header, the chip the header's file name names
// (the import's rule: ImportedHeaderChip, then the chip list's prefix search)
// takes, for each written channel, the threshold and the enable the header
// now holds, and whoever shows that chip is told (ChipTable::storeAndTell).
// `written` is the header's text as written (LF line ends). Returns the chip's
// name, or empty when the file name names no chip of the table.
QString WrittenThresholdsToChipTable(ChipTable &table, const QString &path, const QByteArray &written,
                                     const QVector<int> &channels);

// What the key test adds to its success message when the page took the
// values: "配置页已更新" and the chip.
QString ConfigPageUpdatedText(const QString &chipName);
