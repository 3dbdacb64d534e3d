/*
 * On Unix, stats a port's device file (stat follows symbolic links) and turns its owner, group and
 * permission bits into names and a "rwxrwxrwx"-style string. It also checks whether the process
 * belongs to the file's group. On other platforms the result stays unknown with empty fields.
 */
#include "PortAccess.h"

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

QString UserName(uid_t uid)
{
    const passwd *entry = getpwuid(uid);
    // An id with no passwd entry is shown as its number.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid)
{
    const group *entry = getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

bool InGroup(gid_t gid)
{
    // The effective group is checked first, then the supplementary groups, whose number
    // getgroups(0, nullptr) returns.
    if (getegid() == gid)
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // The loop uses the count actually returned. A failure returns -1, so the loop does not run
    // and the result is false.
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == gid)
            return true;
    return false;
}

} // namespace

PortAccess DescribePortAccess(const QString &port)
{
    PortAccess access;
    struct stat info = {};
    // An empty name or a failed stat leaves known false, and PortPermissionText then gives its
    // general advice.
    if (port.isEmpty() || ::stat(QFile::encodeName(port).constData(), &info) != 0)
        return access;
    access.known = true;
    access.owner = UserName(info.st_uid);
    access.group = GroupName(info.st_gid);
    const char flags[] = "rwxrwxrwx";
    // 0400 >> bit walks from owner-read down to others-execute, so mode 0640 gives "rw-r-----".
    for (int bit = 0; bit < 9; ++bit)
        access.mode += (info.st_mode & (0400 >> bit)) ? QLatin1Char(flags[bit]) : QLatin1Char('-');
    access.userInGroup = InGroup(info.st_gid);
    return access;
}
#else
PortAccess DescribePortAccess(const QString &)
{
    return {};
}
#endif
