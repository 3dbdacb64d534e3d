/*
 * Keeps the per-user profile in one process-wide SettingsFile that accepts only known keys. Every
 * access resolves the path, takes one mutex and goes through Loaded, which hands the path and
 * OldProfile to that SettingsFile.
 */
#include "UserProfile.h"

#include "SettingsFile.h"
#include "UserFile.h"
#include "UserFolders.h"

#include <QCoreApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kOldOrganisation = QStringLiteral("应用程序向导生成的本地应用程序");

// Serialises every use of the single shared profile across threads.
QMutex g_lock;

// Accepts a chart section with a key of 1 to 32 letters, the six report fields, the dialog size
// and the time axis. For example "RawData/Max" passes, while "RawData/Max1" and "Other/x" do not.
bool KnownKey(const QString &key)
{
    static const QRegularExpression known(QStringLiteral(
        "^(?:(?:RawData|BaseLine|Differ)/[A-Za-z]{1,32}"
        "|TuningReport/(?:project|board|customer|operator|firmware|notes)"
        "|KeyTestDialog/size|TimeAxis/SECONDS)$"));
    return known.match(key).hasMatch();
}

SettingsFile &TheProfile()
{
    static SettingsFile profile(KnownKey, kMaxUserProfileBytes);
    return profile;
}

// On Windows, reads the native settings under the old organisation name. Elsewhere, reads the old
// .conf file within the profile cap and parses it with the same key filter; a missing or refused
// file gives an empty set.
SettingsFile::Values OldProfile()
{
    SettingsFile::Values values;
#ifdef Q_OS_WIN
    QSettings old(QSettings::NativeFormat, QSettings::UserScope, kOldOrganisation,
                  QCoreApplication::applicationName());
    for (const QString &key : old.allKeys())
        values.insert(key, old.value(key).toString());
#else
    // Read as any other file of the user's: a pipe or a device there is refused.
    QByteArray bytes;
    if (const QString path = OldProfilePath(); !path.isEmpty() && ReadUserFile(path, &bytes, nullptr, kMaxUserProfileBytes))
        values = SettingsFile::Parse(bytes, KnownKey);
#endif
    return values;
}

const SettingsFile::Values &Loaded(const QString &path)
{
    return TheProfile().Load(path, OldProfile);
}

} // namespace

QString UserProfilePath()
{
    const QString folder = UserConfigFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/kelvra.ini");
}

QString OldProfilePath()
{
#ifdef Q_OS_WIN
    return QString();
#else
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return root.isEmpty() ? QString()
                          : root + u'/' + kOldOrganisation + u'/' + QCoreApplication::applicationName()
                                + QStringLiteral(".conf");
#endif
}

QString ProfileValue(const QString &key, const QString &fallback)
{
    const QString path = UserProfilePath();
    // Without a configuration folder nothing is loaded, and the fallback is returned.
    if (path.isEmpty())
        return fallback;
    QMutexLocker hold(&g_lock);
    const SettingsFile::Values &values = Loaded(path);
    const auto it = values.constFind(key);
    return it == values.cend() ? fallback : *it;
}

bool ProfileContains(const QString &key)
{
    const QString path = UserProfilePath();
    if (path.isEmpty())
        return false;
    QMutexLocker hold(&g_lock);
    return Loaded(path).contains(key);
}

void SetProfileValue(const QString &key, const QString &value)
{
    const QString path = UserProfilePath();
    if (path.isEmpty())
        return;
    QMutexLocker hold(&g_lock);
    // Called to load the profile from this path before the change is applied.
    Loaded(path);
    TheProfile().Set({{key, value}});
}

void ForgetUserProfile()
{
    QMutexLocker hold(&g_lock);
    TheProfile().Forget();
}
