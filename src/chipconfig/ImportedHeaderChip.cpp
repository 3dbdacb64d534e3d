#include "ImportedHeaderChip.h"

QString ImportedHeaderChip(const QString &path)
{
    const qsizetype separator = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString fileName = path.mid(separator + 1).toUpper();
    static const QString markers[] = {QStringLiteral("_TOUCH_LIB_CFG"),
                                      QStringLiteral("_TOUCH_M0_LIB_CFG"),
                                      QStringLiteral("_TOUCH_M1_LIB_CFG")};
    bool marked = false;
    for (const QString &marker : markers)
        marked |= fileName.contains(marker);
    if (!marked)
        return QString();
    return fileName.left(fileName.indexOf(u'_'));
}

int FindChipEntry(const QStringList &entries, const QString &prefix)
{
    const qsizetype n = entries.size();
    for (qsizetype k = 1; k <= n; ++k) {
        const qsizetype i = k % n;
        if (entries[i].startsWith(prefix, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}
