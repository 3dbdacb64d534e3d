#pragma once

#include "ChipDefinition.h"

#include <QString>

// The help text of an option as tooltip markup: a heading with the option's name,
// a blue rule, then one line per "|"-separated part of TipTopName. Empty when the
// option has no help (TipTopUse not 1). Name and TipTopName go in as markup, unescaped.
QString OptionHelpText(const ConfigItem &item);
