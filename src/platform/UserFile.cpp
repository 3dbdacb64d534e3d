/*
 * Gives the program one guarded way to read, append to, create and save the user's files, with
 * every refusal returned as words. Readers check the file kind by name through UserFileRefusal
 * and, on POSIX, again on the opened descriptor in OpenRegular, which opens without blocking.
 * UserFileWriter saves through Open, any number of Write calls, then Commit: the bytes go to a
 * dot-named scratch file beside the target that is synced, size-checked and renamed over it, or
 * are held in memory and written into the existing file when the folder refuses new files. Every
 * failure goes through Fail, which keeps the first reason and discards the scratch file.
 */
#include "UserFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString MiB(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 3);
}

#ifndef Q_OS_WIN
QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The kind of an opened or named file, in words; empty for a regular file.
QString KindRefusal(mode_t mode)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a named pipe, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket, not a regular file");
    // Also the text for a zeroed mode, which OpenRegular passes when fstat fails.
    return QStringLiteral("is not a regular file");
}

// Opens without ever blocking (a pipe opened for reading waits for a writer),
// then checks the opened handle: a file swapped for a pipe after a check by name
// is still refused.
bool OpenRegular(const QString &path, int flags, QFile &file, QIODevice::OpenMode mode, QString *reason)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open of a FIFO from waiting, O_NOCTTY keeps a terminal from becoming
    // the controlling terminal, and O_CLOEXEC keeps the descriptor out of child processes; new
    // files get 0666 less the umask.
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        if (reason)
            *reason = error == ENXIO ? QStringLiteral("is a named pipe, not a regular file") : ErrnoText(error);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (reason)
            *reason = KindRefusal(st.st_mode);
        ::close(fd);
        return false;
    }
    // Non-blocking mode was needed only for the open; it is cleared so that later reads and writes
    // on the regular file wait as usual. If F_GETFL fails, the flag stays set.
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile owns the descriptor from here and closes it when it closes.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        if (reason)
            *reason = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}
#endif

bool SyncToDisk(QFile &file)
{
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

std::filesystem::path FsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

bool ReplaceFile(const QString &from, const QString &to, QString *reason)
{
    std::error_code error;
    // std::filesystem::rename replaces an existing target in one step; the error_code overload
    // reports failure instead of throwing.
    std::filesystem::rename(FsPath(from), FsPath(to), error);
    if (error && reason)
        *reason = QString::fromLocal8Bit(error.message().c_str());
    return !error;
}

// Windows always counts one link, so the hard-link note never appears there; elsewhere a failed
// stat, as for a target not yet created, also counts as one.
int HardLinkCount(const QString &path)
{
#ifdef Q_OS_WIN
    (void)path;
    return 1;
#else
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 1;
    return int(st.st_nlink);
#endif
}

} // namespace

QString UserFileRefusal(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("no file name given");
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("is a link to a file that does not exist");
    if (!info.exists())
        return QStringLiteral("no such file");
    if (info.isDir())
        return QStringLiteral("is a folder, not a file");
    if (!info.isFile())
        return QStringLiteral("is not a regular file");
    return QString();
#else
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // stat follows links, so a link to a regular file passes as that file.
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        struct stat link {};
        // On ENOENT, lstat tells a dangling link, whose own entry exists, apart from a name that
        // is absent.
        if (error == ENOENT && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return QStringLiteral("is a link to a file that does not exist");
        return error == ENOENT ? QStringLiteral("no such file") : ErrnoText(error);
    }
    return KindRefusal(st.st_mode);
#endif
}

bool OpenUserFileForReading(const QString &path, QFile &file, QString *reason)
{
    const QString refusal = UserFileRefusal(path);
    if (!refusal.isEmpty()) {
        if (reason)
            *reason = refusal;
        return false;
    }
#ifdef Q_OS_WIN
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
#else
    return OpenRegular(path, O_RDONLY, file, QIODevice::ReadOnly, reason);
#endif
}

bool OpenUserFileForAppend(const QString &path, QFile &file, QString *reason)
{
    const QString refusal = UserFileRefusal(path);
    // A refusal counts only for a name that exists (QFileInfo::exists follows links), so a missing
    // file is left for the open below to create.
    if (!refusal.isEmpty() && QFileInfo::exists(path)) {
        if (reason)
            *reason = refusal;
        return false;
    }
    // A dangling link fails that existence test, so it is refused here rather than letting O_CREAT
    // create the file it points to.
    if (QFileInfo(path).isSymLink() && !QFileInfo::exists(path)) {
        if (reason)
            *reason = QStringLiteral("is a link to a file that does not exist");
        return false;
    }
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;
#ifdef Q_OS_WIN
    file.setFileName(path);
    if (!file.open(mode)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
#else
    return OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, file, mode, reason);
#endif
}

bool CreateNewUserFile(const QString &path, QFile &file, QString *reason, bool *taken)
{
    if (taken)
        *taken = false;
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;
#ifdef Q_OS_WIN
    file.setFileName(path);
    if (!file.open(mode | QIODevice::NewOnly)) {
        if (taken)
            *taken = QFileInfo::exists(path);
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
#else
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL with O_CREAT fails with EEXIST when any entry of that name exists, links included, so
    // only one caller ever gets the file.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        if (taken)
            *taken = error == EEXIST;
        if (reason)
            *reason = ErrnoText(error);
        return false;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        if (reason)
            *reason = file.errorString();
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    return true;
#endif
}

namespace {
const QString kScratchMark = QStringLiteral(".kelvra-unfinished.");
}

bool IsStaleScratchFileName(const QString &fileName)
{
    // Requires a leading dot, at least one character of name, the mark and exactly six lowercase
    // hex digits, as Open generates them: ".a.b" followed by the mark and "00ff3c" matches, but an
    // uppercase or five-digit suffix does not.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.kelvra-unfinished\\.[0-9a-f]{6}$"));
    return pattern.match(fileName).hasMatch();
}

void RemoveStaleScratchFiles(const QString &folder)
{
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-kStaleScratchSeconds);
    // The glob only narrows the listing and the pattern decides. Hidden is needed because scratch
    // names start with a dot.
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral(".*") + kScratchMark + u'*'},
                                                             QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // Only our own regular files; a link of that name is left alone.
        if (entry.isSymLink() || !entry.isFile() || !IsStaleScratchFileName(entry.fileName()))
            continue;
        if (entry.lastModified().toUTC() <= limit)
            QFile::remove(entry.absoluteFilePath());
    }
}

bool ReadUserFile(const QString &path, QByteArray *content, QString *reason, qint64 maxBytes)
{
    QFile file;
#ifdef Q_OS_WIN
    if (!OpenUserFileForReading(path, file, reason))
        return false;
#else
    // Unbuffered: the whole file goes straight into the result.
    if (const QString refusal = UserFileRefusal(path); !refusal.isEmpty()) {
        if (reason)
            *reason = refusal;
        return false;
    }
    if (!OpenRegular(path, O_RDONLY, file, QIODevice::ReadOnly | QIODevice::Unbuffered, reason))
        return false;
#endif
    const QString tooLarge = QStringLiteral("is larger than %1 MiB, too large for this kind of file").arg(MiB(maxBytes));
    if (file.size() > maxBytes) {
        if (reason)
            *reason = tooLarge;
        return false;
    }
    // One byte more than the size tells a file that grew past the cap meanwhile.
    // Read straight into the result: a catalogue reads thousands of small files.
    QByteArray bytes(file.size() + 1, Qt::Uninitialized);
    const qint64 got = file.read(bytes.data(), bytes.size());
    // Truncating before the error check keeps a negative count from becoming a size.
    bytes.truncate(std::max<qint64>(got, 0));
    if (got < 0 || file.error() != QFileDevice::NoError) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    // With the 16 MiB cap and a file of exactly 16 MiB, 16 MiB + 1 bytes are requested; if the
    // file grew in the meantime, got exceeds the cap and the read is refused. A short read keeps
    // only the bytes actually got.
    if (bytes.size() > maxBytes) {
        if (reason)
            *reason = tooLarge;
        return false;
    }
    *content = std::move(bytes);
    return true;
}

UserFileWriter::UserFileWriter(const QString &path) : m_path(path) {}

UserFileWriter::~UserFileWriter()
{
    Discard();
}

// Only the first failure's reason is kept, so a later failure that follows from it cannot hide it.
// Fail always returns false, so callers can return its result directly.
bool UserFileWriter::Fail(const QString &reason)
{
    if (!m_failed)
        m_reason = reason;
    m_failed = true;
    Discard();
    return false;
}

// Closes and deletes an uncommitted scratch file and drops any in-place buffer. After a successful
// Commit, m_scratch is already empty, so the destructor leaves the target alone.
void UserFileWriter::Discard()
{
    if (m_scratch) {
        m_scratch->close();
        m_scratch->remove();
        m_scratch.reset();
    }
    m_inPlace.clear();
    m_open = false;
}

bool UserFileWriter::Open()
{
    if (m_path.isEmpty())
        return Fail(QStringLiteral("no file name given"));
    const QFileInfo given(m_path);
    const bool exists = given.exists();
    if (given.isSymLink() && !exists)
        return Fail(QStringLiteral("is a link to a file that does not exist"));
    if (exists) {
        const QString refusal = UserFileRefusal(m_path);
        if (!refusal.isEmpty())
            return Fail(refusal);
        if (!given.isWritable())
            return Fail(QStringLiteral("the file is write-protected"));
    }
    // A link stays a link: the file it points to gets the new content.
    m_target = exists ? given.canonicalFilePath() : given.absoluteFilePath();
    const QFileInfo target(m_target);
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        return Fail(QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder.path())));

    // What a writer killed mid-write left here a day or more ago.
    RemoveStaleScratchFiles(folder.path());
    // A scratch file beside the target, so the final rename stays on one disk;
    // its name says what it is to a user who finds one.
    QString lastError;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // For notes.ini the name is ".notes.ini", then the mark, then six zero-padded hex digits
        // from 24 random bits, such as "00a3f1".
        const QString name = u'.' + target.fileName() + kScratchMark
                             + QStringLiteral("%1").arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16,
                                                        QLatin1Char('0'));
        auto scratch = std::make_unique<QFile>(folder.filePath(name));
        // NewOnly never opens an existing file, so a name clash retries with a fresh name, up to
        // eight times.
        if (scratch->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            if (exists)
                scratch->setPermissions(QFile::permissions(m_target));
            m_scratch = std::move(scratch);
            m_open = true;
            return true;
        }
        lastError = scratch->errorString();
        if (!QFileInfo::exists(scratch->fileName()))
            break; // not a clash of names: the folder refuses new files
    }
    // The folder takes no new file; an existing writable file is written in place.
    if (exists) {
        // m_scratch stays empty, which makes Write buffer in memory and Commit go to
        // CommitInPlace.
        m_open = true;
        m_note = QStringLiteral("written in place: its folder does not allow a new file beside it");
        return true;
    }
    return Fail(QStringLiteral("the folder cannot be written (%1)").arg(lastError));
}

bool UserFileWriter::Write(const QByteArray &bytes)
{
    return Write(bytes.constData(), bytes.size());
}

bool UserFileWriter::Write(const char *data, qint64 size)
{
    if (m_failed || !m_open)
        return false;
    if (!m_scratch) {
        m_inPlace.append(data, size);
        m_written += size;
        return true;
    }
    qint64 done = 0;
    while (done < size) {
        // QFile may take fewer bytes than asked. The loop continues from where it stopped, and a
        // zero or negative count ends in failure.
        const qint64 n = m_scratch->write(data + done, size - done);
        if (n <= 0)
            return Fail(m_scratch->errorString());
        done += n;
    }
    m_written += size;
    return true;
}

bool UserFileWriter::Commit()
{
    if (m_failed || !m_open)
        return false;
    if (!m_scratch)
        return CommitInPlace();
    // The order matters: flush, sync to the device, close, then compare the size on disk with the
    // bytes Write counted, all before the rename exposes the content.
    if (!m_scratch->flush() || m_scratch->error() != QFileDevice::NoError)
        return Fail(m_scratch->errorString());
    if (!SyncToDisk(*m_scratch))
        return Fail(QStringLiteral("the disk did not take the data (sync failed)"));
    m_scratch->close();
    if (m_scratch->error() != QFileDevice::NoError)
        return Fail(m_scratch->errorString());
    const qint64 onDisk = QFileInfo(m_scratch->fileName()).size();
    if (onDisk != m_written)
        return Fail(QStringLiteral("only %1 of %2 bytes reached the disk").arg(QString::number(onDisk), QString::number(m_written)));
    // The rename puts a new file under the target's name, so other hard links keep pointing to the
    // old data.
    if (HardLinkCount(m_target) > 1)
        m_note = QStringLiteral("the file had other hard links; they keep the old content");
    QString reason;
    if (!ReplaceFile(m_scratch->fileName(), m_target, &reason))
        return Fail(reason);
    m_scratch.reset();
    m_open = false;
    return true;
}

bool UserFileWriter::CommitInPlace()
{
    QByteArray old;
    QString reason;
    // The old content is read first so it can be restored, with a cap of at least 1 GiB. A target
    // that is not a regular file is refused by this read.
    if (!ReadUserFile(m_target, &old, &reason, std::max<qint64>(kMaxReadFileBytes, 1024LL * 1024 * 1024)))
        return Fail(reason);
    // Only growth needs free space: 10 000 new bytes over 4 000 old need 6 000 available, and
    // shrinking needs none. An invalid storage query skips the check.
    const qint64 growth = m_inPlace.size() - old.size();
    if (growth > 0) {
        const QStorageInfo storage(QFileInfo(m_target).absolutePath());
        if (storage.isValid() && storage.bytesAvailable() < growth)
            return Fail(QStringLiteral("the disk is full: %1 bytes more are needed").arg(growth));
    }
    QFile file(m_target);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return Fail(file.errorString());
    auto writeAll = [&file](const QByteArray &bytes) {
        // Writes from the start and cuts the file to the new length so that no old tail remains,
        // then flushes and syncs. The chain stops at the first failing step.
        return file.seek(0) && file.write(bytes) == bytes.size() && file.resize(bytes.size()) && file.flush()
               && SyncToDisk(file);
    };
    if (!writeAll(m_inPlace)) {
        // The error is saved before the restore, which could replace the error string.
        const QString why = file.errorString();
        // Put the old content back; the disk held it before.
        writeAll(old);
        return Fail(why);
    }
    file.close();
    m_inPlace.clear();
    m_open = false;
    return true;
}

// Open, Write and Commit run in order and stop at the first false. The writer's destructor then
// removes any scratch file left behind.
bool WriteUserFile(const QString &path, const QByteArray &bytes, QString *reason, QString *note)
{
    UserFileWriter writer(path);
    const bool ok = writer.Open() && writer.Write(bytes) && writer.Commit();
    if (!ok && reason)
        *reason = writer.Reason();
    if (ok && note)
        *note = writer.Note();
    return ok;
}
