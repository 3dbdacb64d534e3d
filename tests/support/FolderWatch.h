#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Watches one folder for the given inotify events (IN_OPEN, IN_ACCESS,
// IN_MOVED_TO, ...) on anything in it.
class FolderWatch
{
public:
    FolderWatch(const QString &folder, uint32_t events);
    ~FolderWatch();
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    bool ok() const { return m_fd >= 0; }
    // The names of the files the events since the last call were about ("(the
    // folder)" for the folder itself).
    QStringList Names() const;

private:
    int m_fd = -1;
};
