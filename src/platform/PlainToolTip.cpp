#include "PlainToolTip.h"

QString PlainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // "white-space: pre-wrap" keeps blanks and line breaks as they were.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
