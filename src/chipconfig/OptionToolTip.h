#pragma once

#include <QString>

// Turns an option's help text (OptionHelpText) into a Qt rich-text tooltip.
//
// The help text comes from a chip definition, so its markup is not trusted: the
// result keeps only formatting that loads nothing. Tags outside a short list of
// text and table formatting are dropped with their attributes (their text
// stays), attributes are limited to colours, sizes, alignment and a style whose
// declarations name no resource, and comments and style sheets go. No image,
// link, style sheet import or background can make the tooltip open a file (a
// pipe or /dev/zero would freeze or exhaust the program) or reach the network.
//
// Qt's own <hr> ignores a colour attribute, so a coloured rule is rewritten into
// the form Qt draws in that colour. Text outside tags is kept, with stray "<",
// ">" and "&" escaped. An empty help text gives an empty tooltip, which Qt does
// not show.
QString OptionToolTip(const QString &helpText);
