#pragma once

#include <QMap>
#include <QString>

#include <functional>

// One file of remembered state in the user's configuration folder: a plain
// INI file ("[Group]" lines, then "Name=value"), read once and kept in memory,
// written whole (through the user-file writer) only when a value changed, with
// only the keys the program knows; anything else in the file is dropped at the
// next write. A file over the size limit, or one that cannot be read, counts
// as damaged: the defaults hold, the problem is said once, and the file is
// left as it is. Not thread-safe: its owner holds a lock.
class SettingsFile
{
public:
    using Values = QMap<QString, QString>; // "Group/Name" -> text
    using KnownKey = std::function<bool(const QString &)>;

    SettingsFile(KnownKey known, qint64 maxBytes) : m_known(std::move(known)), m_maxBytes(maxBytes) {}

    // The values of the file at `path`, read at the first look (or after the
    // path changed, or Forget()). `carriedOver` gives the values of an older
    // place when the file does not exist yet: they are written to it at once.
    const Values &Load(const QString &path, const std::function<Values()> &carriedOver = {});
    // Sets the values and writes the file when any changed (after Load).
    void Set(const QList<QPair<QString, QString>> &changes);
    // Read afresh at the next look.
    void Forget() { m_loaded = false; }
    // Why the file could not be read, once; empty then.
    QString TakeProblem();

    static Values Parse(const QByteArray &bytes, const KnownKey &known);
    static QByteArray Serialised(const Values &values);

private:
    KnownKey m_known;
    qint64 m_maxBytes;
    bool m_loaded = false;
    QString m_path;
    Values m_values;
    bool m_keepFile = false; // refused at the start: left as it is
    QString m_problem;
};
