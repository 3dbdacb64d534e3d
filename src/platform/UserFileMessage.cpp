/*
 * Builds the user-facing texts for a file that could not be read, one that could not be saved, and
 * one saved with a note, each naming the path with native separators.
 */
#include "UserFileMessage.h"

#include <QDir>

QString FileNotReadText(const QString &path, const QString &reason)
{
    return QStringLiteral("无法读取文件 %1：\n%2").arg(QDir::toNativeSeparators(path), reason);
}

QString FileNotWrittenText(const QString &path, const QString &reason)
{
    return QStringLiteral("无法保存文件 %1：\n%2\n原有文件保持不变。").arg(QDir::toNativeSeparators(path), reason);
}

QString FileWrittenNoteText(const QString &path, const QString &note)
{
    return QStringLiteral("文件 %1 已保存：\n%2").arg(QDir::toNativeSeparators(path), note);
}
