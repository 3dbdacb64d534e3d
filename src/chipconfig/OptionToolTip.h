#pragma once

#include <QString>

// Turns an option's help text (OptionHelpText) into a Qt rich-text tooltip. Qt's
// own <hr> ignores a colour attribute, so a coloured rule is rewritten into the
// form Qt draws in that colour. An empty help text gives an empty tooltip, which
// Qt does not show.
QString OptionToolTip(const QString &helpText);
