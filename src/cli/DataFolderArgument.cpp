#include "CliCommands.h"

#include "platform/ProgramFolder.h"

// Picks the Data folder: the given path minus one trailing slash, or the program folder's Data.
QString DataFolderArgument(const QString &given)
{
    if (!given.isEmpty())
        return given.endsWith(u'/') && given.size() > 1 ? given.chopped(1) : given;
    return ProgramFolder() + QStringLiteral("/Data");
}
