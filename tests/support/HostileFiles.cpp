/*
 * Builds the unreadable paths listed in HostileCases at a chosen path. It also removes root's
 * permission-bypass capabilities in one of three ways: lowered only in effect for a scope
 * (WithoutFileOverride), dropped for good on a throwaway thread (RunWithoutFileOverride), or
 * removed from the bounding set of a child about to exec (DropFileOverrideForChild).
 */
#include "HostileFiles.h"

#include "platform/UserFile.h"

#include <QDir>
#include <QFile>

#include <thread>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The capabilities that let root pass file permission checks: write/read override, read and search
// of folders, and owner checks.
constexpr unsigned kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

} // namespace

const QList<HostileCase> &HostileCases()
{
    static const QList<HostileCase> cases = {
        {HostileKind::NamedPipe, "named pipe", "is a named pipe"},
        {HostileKind::Folder, "folder", "is a folder"},
        {HostileKind::DevZero, "/dev/zero", "is a device"},
        {HostileKind::OverBound, "over 16 MiB", "too large"},
        {HostileKind::Unreadable, "unreadable", "Permission denied"},
        {HostileKind::DanglingLink, "dangling link", "is a link to a file that does not exist"},
    };
    return cases;
}

bool MakeHostile(HostileKind kind, const QString &path, const QByteArray &content)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case HostileKind::NamedPipe:
        return ::mkfifo(name.constData(), 0666) == 0;
    case HostileKind::Folder:
        return QDir().mkpath(path);
    case HostileKind::DevZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case HostileKind::OverBound: {
        QFile file(path);
        // resize extends the file to kMaxReadFileBytes + 1 bytes, one byte over the bound.
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
               && file.resize(kMaxReadFileBytes + 1);
    }
    case HostileKind::Unreadable: {
        QFile file(path);
        // Flushed while the file is still writable, because after chmod 0 only a process with the
        // override can open it.
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush()
               && ::chmod(name.constData(), 0) == 0;
    }
    case HostileKind::DanglingLink:
        return QFile::link(path + QStringLiteral(".gone"), path);
    }
    return false;
}

WithoutFileOverride::WithoutFileOverride()
{
    // Version 3 uses two data words covering 64 capabilities. Pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &header, m_saved) != 0)
        return;
    // Only the effective set is cleared: permitted still holds the bits, so the destructor can
    // raise them again.
    __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
    for (unsigned cap : kOverrides)
        lowered[cap / 32].effective &= ~(1u << (cap % 32));
    m_ok = ::syscall(SYS_capset, &header, lowered) == 0;
}

WithoutFileOverride::~WithoutFileOverride()
{
    if (!m_ok)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    ::syscall(SYS_capset, &header, m_saved);
}

bool RunWithoutFileOverride(const std::function<void()> &work)
{
    bool dropped = false;
    // Capabilities are per thread, and clearing permitted cannot be undone, so the drop happens on
    // a thread that then ends. The caller keeps its rights.
    std::thread thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2] = {};
        if (::syscall(SYS_capget, &header, caps) != 0)
            return;
        for (unsigned cap : kOverrides) {
            const uint32_t bit = 1u << (cap % 32);
            caps[cap / 32].effective &= ~bit;
            caps[cap / 32].permitted &= ~bit;
            caps[cap / 32].inheritable &= ~bit;
        }
        if (::syscall(SYS_capset, &header, caps) != 0)
            return;
        dropped = true;
        work();
    });
    // join completes before dropped, captured by reference, is read.
    thread.join();
    return dropped;
}

void DropFileOverrideForChild()
{
    // The results of prctl are ignored; the child runs its program either way.
    for (unsigned cap : kOverrides)
        ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
}
