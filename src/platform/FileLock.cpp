#include "FileLock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString LockedFileRefusal()
{
    return QStringLiteral("is being written by a live run");
}

#ifdef Q_OS_WIN

namespace {

// Windows locks are mandatory for the bytes they cover: one byte far past any
// journal's end is locked, so readers of the file are never refused.
bool LockHandle(HANDLE handle)
{
    OVERLAPPED far = {};
    far.Offset = 0xFFFFFFFEu;
    far.OffsetHigh = 0x7FFFFFFFu;
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far);
}

} // namespace

bool LockOpenFile(QFile &file)
{
    return LockHandle(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
}

bool RemoveUnlockedFile(const QString &path, const std::function<QString(QFile &)> &check, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    if (!LockHandle(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())))) {
        if (reason)
            *reason = LockedFileRefusal();
        return false;
    }
    if (const QString refusal = check ? check(file) : QString(); !refusal.isEmpty()) {
        if (reason)
            *reason = refusal;
        return false;
    }
    file.close(); // Windows deletes no open file
    if (!QFile::remove(path)) {
        if (reason)
            *reason = QStringLiteral("cannot be deleted");
        return false;
    }
    return true;
}

#else

bool LockOpenFile(QFile &file)
{
    return ::flock(file.handle(), LOCK_EX | LOCK_NB) == 0;
}

bool RemoveUnlockedFile(const QString &path, const std::function<QString(QFile &)> &check, QString *reason)
{
    auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    // No link is followed and nothing blocks: a pipe swapped in is refused.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno == ELOOP ? QStringLiteral("is a link, not a run's file") : QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        return fail(QStringLiteral("is not a regular file"));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? LockedFileRefusal() : QString::fromLocal8Bit(std::strerror(errno)));
    if (const QString refusal = check ? check(file) : QString(); !refusal.isEmpty())
        return fail(refusal);
    // Still the file that was checked under the lock, not one renamed into its place.
    struct stat named {};
    if (::lstat(name.constData(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return fail(QStringLiteral("was replaced while it was checked"));
    if (::unlink(name.constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return true; // the lock ends as the file closes
}

#endif
