#include "LastSelChipPath.h"

#include "platform/ProgramFolder.h"
#include "platform/UserFolders.h"

#include <QFileInfo>

namespace {

QString InUserFolder(const QString &fileName)
{
    const QString folder = UserDataFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + fileName;
}

} // namespace

QString LastSelChipPathToRead(const QString &fileName)
{
    const QString user = InUserFolder(fileName);
    if (!user.isEmpty() && QFileInfo(user).isFile())
        return user;
    return ProgramFolder() + u'/' + fileName;
}

QString LastSelChipPathToWrite(const QString &fileName)
{
    const QString program = ProgramFolder() + u'/' + fileName;
    const QFileInfo file(program);
    const bool writable = file.exists() ? file.isWritable() : QFileInfo(ProgramFolder()).isWritable();
    if (writable)
        return program;
    const QString user = InUserFolder(fileName);
    return user.isEmpty() ? program : user;
}
