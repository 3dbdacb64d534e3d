#include "UserFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

struct Overrides
{
    QString data;
    QString config;
};

Overrides &overrides()
{
    static Overrides folders;
    return folders;
}

QString Ensure(const QString &folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    return QDir(folder).absolutePath();
}

QString Base(QStandardPaths::StandardLocation location)
{
    // The generic location plus our own name, so the folder does not depend on
    // the executable's name or an organisation name.
    const QString root = QStandardPaths::writableLocation(location);
    if (root.isEmpty())
        return QString();
    // Test programs (Qt's test mode) keep one each, so that suites running
    // side by side never see each other's remembered state.
    if (QStandardPaths::isTestModeEnabled())
        return root + QStringLiteral("/Kelvra/") + QCoreApplication::applicationName();
    return root + QStringLiteral("/Kelvra");
}

} // namespace

QString UserDataFolder()
{
    const QString &set = overrides().data;
    return Ensure(set.isEmpty() ? Base(QStandardPaths::GenericDataLocation) : set);
}

QString UserConfigFolder()
{
    const QString &set = overrides().config;
    return Ensure(set.isEmpty() ? Base(QStandardPaths::GenericConfigLocation) : set);
}

void SetUserFoldersForTesting(const QString &dataFolder, const QString &configFolder)
{
    overrides().data = dataFolder;
    overrides().config = configFolder;
}
