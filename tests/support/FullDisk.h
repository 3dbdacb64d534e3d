#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

// A real file system that is full: a small tmpfs mounted for the scope (needs
// the right to mount, as root in CI), then filled to the last byte. Files put
// there before Fill() stay readable; any later write that grows a file fails
// with "No space left on device".
class FullFileSystem
{
public:
    explicit FullFileSystem(qint64 bytes = 256 * 1024);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Writes a filler file until the disk takes no more.
    void Fill();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Lowers the file size limit for the scope; a write past it fails with EFBIG
// instead of killing the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};
