/*
 * Puts a size-limited tmpfs over a temporary folder for its lifetime, and lowers the process
 * file-size limit for a scope. Both undo their change in the destructor.
 */
#include "FullDisk.h"

#include <QByteArray>
#include <QFile>

#include <csignal>
#include <sys/mount.h>

FullFileSystem::FullFileSystem(qint64 bytes)
{
    // The tmpfs size option is given in bytes.
    const QByteArray options = "size=" + QByteArray::number(bytes);
    m_mounted = m_dir.isValid()
                && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

FullFileSystem::~FullFileSystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void FullFileSystem::Fill()
{
    QFile filler(m_dir.filePath(QStringLiteral(".filler")));
    // Unbuffered, so each write reaches the file system and a short write shows that the disk is
    // full.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    // The last partial block, byte by byte.
    while (filler.write("x", 1) == 1) {
    }
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of ending the
    // process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit lower = m_old;
    lower.rlim_cur = bytes;
    m_ok = setrlimit(RLIMIT_FSIZE, &lower) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    // Restores the limit first, then the old signal handler.
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}
