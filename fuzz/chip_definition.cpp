// The chip definition loader on any file: it never builds more than the
// per-chip caps allow, and what it builds follows the file's counts.

#include "FuzzTarget.h"

#include "chipconfig/LoadChipDefinitions.h"
#include "platform/IniProfile.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const IniProfile ini = IniProfile::fromText(DecodeProfileText(bytes));
    if (!ChipDefinitionSizeProblem(ini).isEmpty())
        return 0; // skipped by the loader
    const ChipDefinition chip = ReadChipDefinition(ini);
    qint64 items = 0, choices = 0;
    for (const ConfigWord &word : chip.ConfigWords) {
        FUZZ_CHECK(word.Items.size() == word.Count);
        items += word.Items.size();
        for (const ConfigItem &item : word.Items) {
            choices += item.Choices.size();
            FUZZ_CHECK(item.ItemType == 0 || item.Choices.isEmpty());
            FUZZ_CHECK(item.Name.size() <= IniProfile::kMaxTextLength);
            FUZZ_CHECK(item.SaveCfg.size() <= IniProfile::kMaxTextLength);
        }
    }
    FUZZ_CHECK(items <= kMaxChipItems);
    FUZZ_CHECK(choices <= kMaxChipChoices);
    FUZZ_CHECK(chip.ConfigWords.size() <= 255);
    return 0;
}
