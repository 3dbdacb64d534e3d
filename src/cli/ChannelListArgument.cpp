/*
 * Splits on commas, trims each item and drops a case-insensitive "TK" prefix, so "3, tk8" gives 3
 * and 8; any item outside 0 to 31 fails the whole list.
 */
#include "CliCommands.h"

bool ParseChannelList(const QString &text, QVector<int> *channels)
{
    channels->clear();
    for (QString item : text.split(u',')) {
        item = item.trimmed();
        if (item.startsWith(QStringLiteral("TK"), Qt::CaseInsensitive))
            item = item.mid(2);
        bool ok = false;
        const int channel = item.toInt(&ok);
        if (!ok || channel < 0 || channel > 31)
            return false;
        channels->append(channel);
    }
    return !channels->isEmpty();
}
