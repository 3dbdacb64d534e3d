/*
 * Reads and writes the settings INI file. Parse turns bytes into a map of known keys, and
 * Serialised turns a map back into grouped text. Load reads a path once and caches it, and Set
 * changes values and rewrites the whole file. Values escape backslash, LF and CR so each stays on
 * one line and reads back unchanged.
 */
#include "SettingsFile.h"

#include "UserFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace {

// Backslashes are doubled first, so the backslashes added for LF and CR are not doubled again; a
// real line break becomes the two characters \n.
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

} // namespace

SettingsFile::Values SettingsFile::Parse(const QByteArray &bytes, const KnownKey &known)
{
    Values values;
    QString group;
    for (QString line : QString::fromUtf8(bytes).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1); // edited on Windows (our values have CR escaped)
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        // A header sets the group for the lines below it; an empty group or "General" gives keys
        // with no prefix.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            group = trimmed.mid(1, trimmed.size() - 2).trimmed();
            continue;
        }
        // Skips lines with no "=" or with "=" first. The value is everything after "=", blanks
        // included.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const bool general = group.isEmpty() || group == QLatin1String("General");
        const QString key = general ? name : group + u'/' + name;
        // The first occurrence of a key wins, and keys the program does not know are dropped.
        if (known(key) && !values.contains(key))
            values.insert(key, Unescaped(line.mid(eq + 1)));
    }
    return values;
}

// A key without "/" goes to [General]: "View/Width" becomes "Width=…" under [View]. QMap orders
// both groups and keys by name, and a blank line separates the groups.
QByteArray SettingsFile::Serialised(const Values &values)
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

const SettingsFile::Values &SettingsFile::Load(const QString &path, const std::function<Values()> &carriedOver)
{
    // Repeated looks at the same path return the cached map without touching the disk.
    if (m_loaded && m_path == path)
        return m_values;
    m_loaded = true;
    m_path = path;
    m_values.clear();
    m_keepFile = false;
    m_problem.clear();
    // A dangling symbolic link counts as existing, so it goes to the read below rather than being
    // created as a new file.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        // The first start here: what an older version kept elsewhere, once.
        if (carriedOver) {
            for (const auto &[key, value] : carriedOver().asKeyValueRange())
                if (m_known(key))
                    m_values.insert(key, value);
            // The new file is written only when something was carried over.
            if (!m_values.isEmpty())
                WriteUserFile(path, Serialised(m_values));
        }
        return m_values;
    }
    QByteArray bytes;
    QString reason;
    if (!ReadUserFile(path, &bytes, &reason, m_maxBytes)) {
        // Damaged or no file at all (a pipe, a folder, far too large): the
        // defaults, the file left for the user to look at.
        m_keepFile = true;
        // A file over the limit is reported by its size, and any other failure by the reader's
        // reason.
        m_problem = QStringLiteral("%1: %2。本次以默认设置开始，退出时不写入该文件。")
                        .arg(QDir::toNativeSeparators(path),
                             QFileInfo(path).size() > m_maxBytes
                                 ? QStringLiteral("大于 %1 KiB，看作已损坏").arg(m_maxBytes / 1024)
                                 : reason);
        return m_values;
    }
    m_values = Parse(bytes, m_known);
    return m_values;
}

void SettingsFile::Set(const QList<QPair<QString, QString>> &changes)
{
    // Without Load there is no path to write to, so changes are ignored.
    if (!m_loaded)
        return;
    bool changed = false;
    for (const auto &[key, text] : changes) {
        if (!m_known(key))
            continue;
        if (m_values.contains(key) && m_values.value(key) == text)
            continue; // unchanged: the file is not rewritten
        m_values.insert(key, text);
        changed = true;
    }
    // A file refused at load stays untouched; the new values still hold in memory.
    if (changed && !m_keepFile)
        WriteUserFile(m_path, Serialised(m_values));
}

QString SettingsFile::TakeProblem()
{
    // Returns the problem and clears it, so it is reported only once.
    return std::exchange(m_problem, QString());
}
