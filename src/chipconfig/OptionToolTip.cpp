#include "OptionToolTip.h"

#include <QRegularExpression>

QString OptionToolTip(const QString &helpText)
{
    if (helpText.isEmpty())
        return QString();
    static const QRegularExpression colouredRule(
        QStringLiteral("<hr\\s+color\\s*=\\s*[\"']?([#\\w]+)[\"']?\\s*/?>"),
        QRegularExpression::CaseInsensitiveOption);
    QString html = helpText;
    html.replace(colouredRule, QStringLiteral("<hr style=\"background-color:\\1\">"));
    // <qt> makes Qt take the text as rich text whatever it starts with.
    return QStringLiteral("<qt>") + html + QStringLiteral("</qt>");
}
