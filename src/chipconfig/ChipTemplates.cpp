/*
 * Derives from a chip's language and library flags the header templates it may use, named through
 * ConfigHeaderName.
 */
#include "ChipTemplates.h"

#include "ConfigHeaderName.h"

QVector<ChipTemplate> ChipTemplates(const QString &chipName, const ChipDefinition &chip)
{
    QVector<ChipTemplate> out;
    // HaveC 1 lists C before assembler; other values list assembler only.
    const QVector<bool> languages = chip.HaveC == 1 ? QVector<bool>{true, false} : QVector<bool>{false};
    for (bool useC : languages) {
        if (chip.HaveMulLib == 0) {
            out.append({useC, -1, ConfigHeaderName(chipName, 0, false, false, useC)});
            continue;
        }
        // Any HaveMulLib besides 0 and 1 adds nothing.
        if (chip.HaveMulLib != 1)
            continue;
        if (chip.HaveM0 == 1)
            out.append({useC, 0, ConfigHeaderName(chipName, 1, true, false, useC)});
        if (chip.HaveM1 == 1)
            out.append({useC, 1, ConfigHeaderName(chipName, 1, false, true, useC)});
    }
    return out;
}

QString TemplateLanguageWord(bool useC)
{
    return useC ? QStringLiteral("c") : QStringLiteral("asm");
}

QString TemplateVariantWord(int variant)
{
    // Variant 1 gives "m1"; -1 gives an empty string.
    return variant < 0 ? QString() : QStringLiteral("m%1").arg(variant);
}
