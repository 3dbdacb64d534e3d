#pragma once

#include "ChipDefinition.h"

#include <QString>
#include <QVector>

// A config header template that a chip's language and variant controls can
// name, and so a file its Data folder must hold.
struct ChipTemplate
{
    bool useC = false;
    int variant = -1; // -1: the chip has one library; 0: M0; 1: M1
    QString fileName; // ConfigHeaderName for these choices
};

// Every template the page can ask for: the C header when the chip has one
// (HaveC 1), then the assembler include; for each, the single library or
// each variant the chip shows (M0, M1). A chip whose two-variant flag shows
// no variant names none.
QVector<ChipTemplate> ChipTemplates(const QString &chipName, const ChipDefinition &chip);

// "c" or "asm"; "m0", "m1" or "" for the single library: the words scripts use.
QString TemplateLanguageWord(bool useC);
QString TemplateVariantWord(int variant);
