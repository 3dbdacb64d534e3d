/*
 * Derives what the page shows for each option and what the export writes from it. TakeShownValues
 * numbers every item of every config word as a slot, in order. For each item it works out the
 * shown choice and the shown number, and OptionExportValue keeps one of them according to
 * ItemType.
 */
#include "PageOptionValues.h"

#include "LeadingInt32.h"

#include <cmath>
#include <limits>

int ShownChoice(const ConfigItem &item)
{
    if (item.Choices.isEmpty())
        return -1;
    // A later match overwrites an earlier one, so among duplicate values the last wins; with no
    // match the first entry stays selected.
    int select = 0;
    for (int k = 0; k < item.Choices.size(); ++k) {
        if (item.Choices[k].Value == item.CurrentValue)
            select = k;
    }
    return select;
}

qint64 TruncatedValue(double value)
{
    // Converting NaN or an out-of-range double to an integer is undefined, so those cases are
    // handled first. Exactly 2^63 does not fit and is clamped to max, while -2^63 converts exactly
    // to min.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(value))
        return 0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

QString ShownNumber(const ConfigItem &item)
{
    // 64 bits, so unsigned 32-bit values show as they are.
    return QString::number(TruncatedValue(item.CurrentValue));
}

double OptionExportValue(const ConfigItem &item, int slot, int choice, QStringView numberText)
{
    if (slot >= kOptionSlotCount)
        return item.CurrentValue;
    if (item.ItemType == 0)
        return choice >= 0 && choice < item.Choices.size() ? item.Choices[choice].Value : item.CurrentValue;
    // The number is read from the entry's text, not from CurrentValue, so the export matches what
    // the entry shows.
    if (item.ItemType == 1)
        return LeadingInt32(numberText);
    return item.CurrentValue;
}

void TakeShownValues(ChipDefinition &chip)
{
    int slot = 0;
    for (ConfigWord &word : chip.ConfigWords) {
        for (ConfigItem &item : word.Items) {
            // The slot count runs across all words, so the 21st item overall is the first one
            // beyond the page.
            item.ExportValue = OptionExportValue(item, slot, ShownChoice(item), ShownNumber(item));
            ++slot;
        }
    }
}
