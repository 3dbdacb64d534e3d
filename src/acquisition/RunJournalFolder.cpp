/*
 * Names, lists, creates, resolves and deletes run journals in one folder. Listing reads each
 * file's header for its start and sorts the journals oldest first, the order RunJournalsOverBudget
 * counts in. Creation tries numbered names, each created exclusively, and then retries the lock.
 * Lookup and deletion both keep to the folder by comparing canonical parent folders, and accept
 * only files whose header parses, the check RunJournalRefusal gives.
 */
#include "RunJournalFolder.h"

#include "RunJournalFormat.h"
#include "RunJournalReader.h"
#include "platform/FileLock.h"
#include "platform/UserFile.h"
#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

QString Suffix()
{
    return QString::fromLatin1(RunJournalFormat::kSuffix);
}

// The folder as the system names it, so that "a/../runs" and links to it compare equal.
QString CanonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing folder falls back to
    // its cleaned absolute path and can still be compared.
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

bool InFolder(const QString &folder, const QString &path)
{
    if (folder.isEmpty())
        return false;
    // The file itself is not followed if it is a link: its own folder counts.
    const QFileInfo file(path);
    // The comparison is between parent folders, so a file in a subfolder of the runs folder fails:
    // its parent is the subfolder.
    return CanonicalFolder(file.absolutePath()) == CanonicalFolder(folder);
}

} // namespace

QString RunJournalFolder()
{
    const QString data = UserDataFolder();
    if (data.isEmpty())
        return QString();
    const QString folder = data + QStringLiteral("/runs");
    // mkpath also succeeds when the folder already exists, so later calls return the same folder.
    return QDir().mkpath(folder) ? folder : QString();
}

QString RunJournalRefusal(QFile &file)
{
    // The header is read from offset 0, whatever the file's position before the call.
    file.seek(0);
    // The magic line's characters (sizeof less the terminating null) plus the largest header
    // allowed.
    const QByteArray head = file.read(qint64(sizeof RunJournalFormat::kMagicLine - 1) + RunJournalFormat::kMaxHeaderBytes);
    QString reason;
    RunJournalHeader header;
    return ParseRunJournalHeader(head, &header, nullptr, &reason) ? QString() : reason;
}

QList<RunJournalFile> ListRunJournals(const QString &folder)
{
    QList<RunJournalFile> runs;
    if (folder.isEmpty())
        return runs;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*") + Suffix()}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &info : entries) {
        QFile file;
        // A file that cannot be opened is left out, so its bytes count toward no budget.
        if (!OpenUserFileForReading(info.absoluteFilePath(), file))
            continue;
        const QByteArray head =
            file.read(qint64(sizeof RunJournalFormat::kMagicLine - 1) + RunJournalFormat::kMaxHeaderBytes);
        RunJournalHeader header;
        if (!ParseRunJournalHeader(head, &header, nullptr, nullptr))
            continue; // no journal: neither listed nor ever deleted
        // A header without its start sorts by the file's last change.
        const QDateTime started = header.started.isValid() ? header.started.toUTC() : info.lastModified().toUTC();
        runs.append({info.absoluteFilePath(), info.completeBaseName(), info.size(), started});
    }
    std::sort(runs.begin(), runs.end(), [](const RunJournalFile &a, const RunJournalFile &b) {
        // Equal starts, as from runs in the same second, fall back to the name, shorter first. So
        // "…Z_2" comes before "…Z_10", which plain string order would reverse.
        if (a.started != b.started)
            return a.started < b.started;
        // "_2" after the plain name of the same second
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    return runs;
}

int RunJournalsOverBudget(const QList<RunJournalFile> &runs, qint64 budgetBytes)
{
    qint64 total = 0;
    for (const RunJournalFile &run : runs)
        total += run.bytes;
    int going = 0;
    for (const RunJournalFile &run : runs) {
        // For example, sizes of 3, 2 and 4 MB with a 6 MB budget: 9 is over 6, so dropping the 3
        // MB run leaves 6, which fits, and 1 is returned.
        if (total <= budgetBytes)
            break;
        total -= run.bytes;
        ++going;
    }
    return going;
}

QString RunJournalName(const QDateTime &start, int n)
{
    // The name has a precision of seconds, so two starts in one second share a base name, which is
    // why CreateRunJournalFile numbers them.
    QString name = start.toUTC().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + u'Z';
    if (n > 1)
        name += QStringLiteral("_%1").arg(n);
    return name;
}

bool CreateRunJournalFile(const QString &folder, const QDateTime &start, QFile &file, QString *path, QString *reason)
{
    // n runs from the plain name up to "_9999"; once all of them are taken, the loop ends with the
    // reason below.
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = folder + u'/' + RunJournalName(start, n) + Suffix();
        bool taken = false;
        // taken separates a name that already exists, which moves on to the next n, from any other
        // failure, which returns false at once.
        if (!CreateNewUserFile(candidate, file, reason, &taken)) {
            if (taken)
                continue; // another window or program started in the same second
            return false;
        }
        // A deleter holds the lock only while it looks at the header, which a
        // new file does not have yet.
        for (int attempt = 0; !LockOpenFile(file); ++attempt) {
            if (attempt == 100) {
                if (reason)
                    *reason = QStringLiteral("the new journal cannot be locked");
                file.close();
                // The empty file is removed, so no headerless, unlocked file is left in the
                // folder.
                QFile::remove(candidate);
                return false;
            }
            QThread::msleep(10);
        }
        if (path)
            *path = candidate;
        return true;
    }
    if (reason)
        *reason = QStringLiteral("no free name for a journal");
    return false;
}

QString FindRunJournal(const QString &folder, const QString &run, QString *reason)
{
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return QString();
    };
    if (run.isEmpty())
        return refuse(QStringLiteral("no run given"));
    if (folder.isEmpty())
        return refuse(QStringLiteral("there is no runs folder"));
    QString path;
    // A separator of either kind marks a path, which must lie in the folder. Otherwise the run is
    // a bare name: "abc" becomes the folder's "abc" plus the suffix.
    if (run.contains(u'/') || run.contains(u'\\')) {
        path = QFileInfo(run).absoluteFilePath();
        if (!InFolder(folder, path))
            return refuse(QStringLiteral("is not in the runs folder %1 (--folder names another)")
                              .arg(QDir::toNativeSeparators(folder)));
    } else {
        path = QDir(folder).absoluteFilePath(run.endsWith(Suffix()) ? run : run + Suffix());
    }
    const QFileInfo info(path);
    // exists() follows links, so a dangling link reports false. isSymLink is still true for it, so
    // it reaches the link refusal below instead of "no such run".
    if (!info.exists() && !info.isSymLink())
        return refuse(QStringLiteral("no such run"));
    if (info.isSymLink())
        return refuse(QStringLiteral("is a link, not a run's journal"));
    QFile file;
    QString why;
    // The file is opened only for the header check.
    if (!OpenUserFileForReading(path, file, &why))
        return refuse(why);
    if (const QString refusal = RunJournalRefusal(file); !refusal.isEmpty())
        return refuse(refusal);
    return path;
}

bool DeleteRunJournal(const QString &folder, const QString &path, QString *reason)
{
    if (!InFolder(folder, path)) {
        if (reason)
            *reason = QStringLiteral("is not in the runs folder");
        return false;
    }
    // After the folder check, RunJournalRefusal is handed to RemoveUnlockedFile as the header
    // test.
    return RemoveUnlockedFile(path, RunJournalRefusal, reason);
}
