#include "BenchSettings.h"

#include "UserFile.h"
#include "UserFolders.h"

#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QStringList>

#include <atomic>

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

Values ReadValues(const QString &path)
{
    Values values;
    QByteArray bytes;
    if (!QFileInfo(path).isFile() || !ReadUserFile(path, &bytes))
        return values; // never written yet, or unreadable: the defaults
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
        values.insert(general ? name : group + u'/' + name, Unescaped(line.mid(eq + 1)));
    }
    return values;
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
    const Values values = ReadValues(path);
    const auto it = values.constFind(key);
    return it == values.cend() ? fallback : QVariant(*it);
}

void SetBenchValue(const QString &key, const QVariant &value)
{
    const QString path = BenchMemoryEnabled() ? BenchSettingsPath() : QString();
    if (path.isEmpty())
        return;
    QMutexLocker hold(&g_lock);
    Values values = ReadValues(path);
    const QString text = Text(value);
    if (values.value(key) == text && values.contains(key))
        return; // unchanged: the file is not rewritten
    values.insert(key, text);
    WriteUserFile(path, Serialised(values));
}
