/*
 * Chooses the files the last selected chip is read from and written to, among the user
 * configuration folder, the user data folder and the program folder.
 */
#include "LastSelChipPath.h"

#include "platform/ProgramFolder.h"
#include "platform/UserFolders.h"

#include <QFileInfo>

namespace {

QString In(const QString &folder, const QString &fileName)
{
    // An empty folder gives an empty path rather than a path at the file system root.
    return folder.isEmpty() ? QString() : folder + u'/' + fileName;
}

} // namespace

QString LastSelChipPathToRead(const QString &fileName)
{
    for (const QString &user : {In(UserConfigFolder(), fileName), In(UserDataFolder(), fileName)})
        if (!user.isEmpty() && QFileInfo(user).isFile())
            return user;
    return In(ProgramFolder(), fileName);
}

QStringList LastSelChipPathsToWrite(const QString &fileName)
{
    QStringList paths;
    if (const QString user = In(UserConfigFolder(), fileName); !user.isEmpty())
        paths << user;
    const QString program = In(ProgramFolder(), fileName);
    const QFileInfo file(program);
    // The program folder's copy is written only where it can be: an existing file must be
    // writable, and a missing one needs a writable folder.
    if (file.exists() ? file.isWritable() : QFileInfo(ProgramFolder()).isWritable())
        paths << program;
    return paths;
}
