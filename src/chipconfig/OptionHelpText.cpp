#include "OptionHelpText.h"

QString OptionHelpText(const ConfigItem &item)
{
    if (item.TipTopUse != 1)
        return QString();
    QString text = QStringLiteral("<h2>") + item.Name
                   + QStringLiteral("选项说明:</h2><br><hr color=blue>");
    // Empty parts count: "||" gives an empty line, a trailing "|" an empty last line.
    const QStringList lines = item.TipTopName.split(u'|', Qt::KeepEmptyParts);
    for (const QString &line : lines)
        text += QStringLiteral("<br>") + line;
    return text;
}
