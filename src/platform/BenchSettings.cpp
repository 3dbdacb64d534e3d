#include "BenchSettings.h"

#include "UserFile.h"
#include "UserFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMap>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <utility>

namespace {

std::atomic<bool> g_enabled{false};
QMutex g_lock; // the file dialogs and the pages may ask from different threads

// "Group/Name" -> text. The file is a plain INI file: "[Group]" lines, then
// "Name=value" lines; a backslash and a line break in a value are escaped.
using Values = QMap<QString, QString>;

QString Escaped(const QString &value)
{
    QString out = value;
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\n', QStringLiteral("\\n"));
    out.replace(u'\r', QStringLiteral("\\r"));
    return out;
}

QString Unescaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return out;
}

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

Values ParseValues(const QByteArray &bytes)
{
    Values values;
    QString group;
    for (QString line : QString::fromUtf8(bytes).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1); // edited on Windows (our values have CR escaped)
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            group = trimmed.mid(1, trimmed.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const bool general = group.isEmpty() || group == QLatin1String("General");
        const QString key = general ? name : group + u'/' + name;
        if (KnownKey(key) && !values.contains(key))
            values.insert(key, Unescaped(line.mid(eq + 1)));
    }
    return values;
}

// The bench as read at the start, changed in memory; the file is read once
// and written only when a value changed.
struct Bench
{
    bool loaded = false;
    QString path;
    Values values;
    bool keepFile = false; // refused at the start: left as it is
    QString problem;       // said once
};

Bench &TheBench()
{
    static Bench bench;
    return bench;
}

// With g_lock held.
Bench &Loaded(const QString &path)
{
    Bench &bench = TheBench();
    if (bench.loaded && bench.path == path)
        return bench;
    bench = Bench();
    bench.loaded = true;
    bench.path = path;
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return bench; // the first start: the defaults
    QByteArray bytes;
    QString reason;
    if (!ReadUserFile(path, &bytes, &reason, kMaxBenchSettingsBytes)) {
        // Damaged or no file at all (a pipe, a folder, far too large): the
        // defaults, the file left for the user to look at.
        bench.keepFile = true;
        bench.problem = QStringLiteral("%1: %2。本次以默认设置开始，退出时不写入该文件。")
                            .arg(QDir::toNativeSeparators(path),
                                 QFileInfo(path).size() > kMaxBenchSettingsBytes
                                     ? QStringLiteral("大于 64 KiB，看作已损坏")
                                     : reason);
        return bench;
    }
    bench.values = ParseValues(bytes);
    return bench;
}

QByteArray Serialised(const Values &values)
{
    QMap<QString, QStringList> groups;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        const QString group = slash < 0 ? QStringLiteral("General") : it.key().left(slash);
        groups[group] << it.key().mid(slash + 1) + u'=' + Escaped(it.value());
    }
    QString text;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (!text.isEmpty())
            text += u'\n';
        text += u'[' + it.key() + QStringLiteral("]\n") + it.value().join(u'\n') + u'\n';
    }
    return text.toUtf8();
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
    TheBench().loaded = false; // read afresh, as at a start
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
    const Values &values = Loaded(path).values;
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
    QMutexLocker hold(&g_lock);
    Bench &bench = Loaded(path);
    bool changed = false;
    for (const auto &[key, value] : changes) {
        if (!KnownKey(key))
            continue;
        const QString text = Text(value);
        if (bench.values.contains(key) && bench.values.value(key) == text)
            continue; // unchanged: the file is not rewritten
        bench.values.insert(key, text);
        changed = true;
    }
    if (changed && !bench.keepFile)
        WriteUserFile(path, Serialised(bench.values));
}

QString TakeBenchSettingsProblem()
{
    const QString path = BenchMemoryEnabled() ? BenchSettingsPath() : QString();
    if (path.isEmpty())
        return QString();
    QMutexLocker hold(&g_lock);
    Bench &bench = Loaded(path);
    return std::exchange(bench.problem, QString());
}
