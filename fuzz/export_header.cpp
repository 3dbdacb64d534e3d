// The config header export on any template: exporting the result again changes
// nothing (every define already holds its value), and a template in which no
// channel or option define matches comes back byte for byte.
//
// Input: byte 0 enables channels (bit n for channels n, n + 8, ...), byte 1
// seeds thresholds and option values; the rest is the template.

#include "FuzzTarget.h"

#include "chipconfig/ExportConfigHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 64 * 1024)
        return 0;
    ChipDefinition chip;
    for (int n = 0; n < kChannelCount; ++n) {
        chip.ChannelEnabled[size_t(n)] = (data[0] >> (n % 8)) & 1;
        chip.ChannelThreshold[size_t(n)] = int32_t(data[1]) * (n + 1);
    }
    ConfigWord word;
    for (const char *name : {"TKLib_FREQ", "TKLib_SENS", "EnTk1"}) {
        ConfigItem item;
        item.SaveCfg = QString::fromLatin1(name);
        item.ItemType = 1;
        item.ItemMax = 1000;
        item.ExportValue = data[1] % 17;
        word.Items.append(item);
    }
    word.Count = uint8_t(word.Items.size());
    chip.ConfigWords = {word};

    const QByteArray templateText(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const ConfigHeaderExport once = ExportConfigHeader(templateText, chip);
    const ConfigHeaderExport twice = ExportConfigHeader(once.text, chip);
    FUZZ_CHECK(twice.text == once.text);
    if (!templateText.contains("define"))
        FUZZ_CHECK(once.text == templateText);
    return 0;
}
