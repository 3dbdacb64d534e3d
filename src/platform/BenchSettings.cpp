#include "BenchSettings.h"

#include "SettingsFile.h"
#include "UserFolders.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>

namespace {

std::atomic<bool> g_enabled{false};
QMutex g_lock; // the file dialogs and the pages may ask from different threads

// Every key the program keeps; anything else in the file is dropped at the
// next write, so the file cannot grow with keys nobody reads.
bool KnownKey(const QString &key)
{
    static const QStringList known = {
        QStringLiteral("Bench/Port"),        QStringLiteral("Bench/Baud"),     QStringLiteral("Bench/Power"),
        QStringLiteral("Views/ShowBase"),    QStringLiteral("Views/ShowCurrent"), QStringLiteral("Views/Split"),
        QStringLiteral("Views/Tab"),         QStringLiteral("History/JournalMB"),
    };
    if (known.contains(key))
        return true;
    // The file dialogs' folders, one per kind of file ("Folders/csv").
    static const QRegularExpression folder(QStringLiteral("^Folders/[A-Za-z0-9_]{1,64}$"));
    return folder.match(key).hasMatch();
}

// With g_lock held.
SettingsFile &TheBench()
{
    static SettingsFile bench(KnownKey, kMaxBenchSettingsBytes);
    return bench;
}

QString Text(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

} // namespace

void SetBenchMemoryEnabled(bool enabled)
{
    g_enabled.store(enabled);
    QMutexLocker hold(&g_lock);
    TheBench().Forget(); // read afresh, as at a start
}

bool BenchMemoryEnabled()
{
    return g_enabled.load();
}

QString BenchSettingsPath()
{
    const QString folder = UserConfigFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/bench.ini");
}

QVariant BenchValue(const QString &key, const QVariant &fallback)
{
    const QString path = BenchMemoryEnabled() ? BenchSettingsPath() : QString();
    if (path.isEmpty())
        return fallback;
    QMutexLocker hold(&g_lock);
    const SettingsFile::Values &values = TheBench().Load(path);
    const auto it = values.constFind(key);
    return it == values.cend() ? fallback : QVariant(*it);
}

void SetBenchValue(const QString &key, const QVariant &value)
{
    SetBenchValues({{key, value}});
}

void SetBenchValues(const QList<QPair<QString, QVariant>> &changes)
{
    const QString path = BenchMemoryEnabled() ? BenchSettingsPath() : QString();
    if (path.isEmpty())
        return;
    QList<QPair<QString, QString>> texts;
    for (const auto &[key, value] : changes)
        texts.append({key, Text(value)});
    QMutexLocker hold(&g_lock);
    TheBench().Load(path);
    TheBench().Set(texts);
}

QString TakeBenchSettingsProblem()
{
    const QString path = BenchMemoryEnabled() ? BenchSettingsPath() : QString();
    if (path.isEmpty())
        return QString();
    QMutexLocker hold(&g_lock);
    TheBench().Load(path);
    return TheBench().TakeProblem();
}
