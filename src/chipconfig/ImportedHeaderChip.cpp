/*
 * Derives a chip name from a config header's file name, searches the chip list by prefix, and
 * words the refusal of a badly named file.
 */
#include "ImportedHeaderChip.h"

QString ImportedHeaderChip(const QString &path)
{
    // Either separator counts. With neither, lastIndexOf gives -1 and mid(0) takes the whole path
    // as the file name.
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
    // The marker itself holds a "_", so indexOf always finds one here. A name that starts with "_"
    // yields an empty chip name.
    return fileName.left(fileName.indexOf(u'_'));
}

int FindChipEntry(const QStringList &entries, const QString &prefix)
{
    const qsizetype n = entries.size();
    // k runs from 1 to n, and k % n turns the last step into 0. With 3 entries the order is 1, 2,
    // 0, and an empty list skips the loop and gives -1.
    for (qsizetype k = 1; k <= n; ++k) {
        const qsizetype i = k % n;
        if (entries[i].startsWith(prefix, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}

QString WrongHeaderNameText(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return QStringLiteral("打开的触摸配置文件不正确!\n%1\n\n文件名须为“芯片名_TOUCH_LIB_CFG”"
                          "（或 _TOUCH_M0_LIB_CFG、_TOUCH_M1_LIB_CFG）加扩展名，例如 QZK3432_TOUCH_LIB_CFG.h。")
        .arg(path.mid(cut + 1));
}
