#include "RunJournalFolder.h"

#include "RunJournalFormat.h"
#include "platform/UserFolders.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString Suffix()
{
    return QString::fromLatin1(RunJournalFormat::kSuffix);
}

} // namespace

QString RunJournalFolder()
{
    const QString data = UserDataFolder();
    if (data.isEmpty())
        return QString();
    const QString folder = data + QStringLiteral("/runs");
    return QDir().mkpath(folder) ? folder : QString();
}

QList<RunJournalFile> ListRunJournals(const QString &folder)
{
    QList<RunJournalFile> runs;
    if (folder.isEmpty())
        return runs;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*") + Suffix()}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &info : entries)
        runs.append({info.absoluteFilePath(), info.completeBaseName(), info.size()});
    std::sort(runs.begin(), runs.end(), [](const RunJournalFile &a, const RunJournalFile &b) {
        // "_2" after the plain name of the same second
        return a.name.size() == b.name.size() ? a.name < b.name
                                              : a.name.left(19) == b.name.left(19) ? a.name.size() < b.name.size()
                                                                                   : a.name < b.name;
    });
    return runs;
}

QString NewRunJournalPath(const QString &folder, const QDateTime &localStart)
{
    const QString stem = folder + u'/' + localStart.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString path = stem + Suffix();
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("_%1").arg(n) + Suffix();
    return path;
}

QString FindRunJournal(const QString &folder, const QString &run)
{
    if (run.isEmpty())
        return QString();
    if (run.contains(u'/') || run.contains(u'\\')) {
        const QFileInfo info(run);
        return info.isFile() ? info.absoluteFilePath() : QString();
    }
    const QString name = run.endsWith(Suffix()) ? run : run + Suffix();
    const QFileInfo info(QDir(folder).filePath(name));
    return !folder.isEmpty() && info.isFile() ? info.absoluteFilePath() : QString();
}
