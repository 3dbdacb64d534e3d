#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    const QString executableFolder = QCoreApplication::applicationDirPath();
    // A build keeps Data beside the executable; an installed program (bin/)
    // finds it in share/kelvra beside bin/.
    if (QFileInfo(executableFolder + QStringLiteral("/Data")).isDir())
        return executableFolder;
    const QString shared = QDir::cleanPath(executableFolder + QStringLiteral("/../share/kelvra"));
    if (QFileInfo(shared + QStringLiteral("/Data")).isDir())
        return shared;
    return executableFolder;
}

void SetProgramFolderForTesting(const QString &folder)
{
    overrideFolder() = folder;
}
