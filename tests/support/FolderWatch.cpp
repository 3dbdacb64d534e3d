/*
 * Wraps an inotify instance on one folder. When either inotify_init1 or the watch fails, m_fd is
 * -1, which ok() reports. Names drains every event queued since the last call.
 */
#include "FolderWatch.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

FolderWatch::FolderWatch(const QString &folder, uint32_t events)
{
    // IN_NONBLOCK makes read fail once the queue is empty, which ends the loop in Names.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), events) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList FolderWatch::Names() const
{
    QStringList names;
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        for (char *p = buffer; p < buffer + got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            names << QString::fromUtf8(event->len ? event->name : "(the folder)");
            // Events vary in length: the header plus len bytes of name, padding included.
            p += sizeof(inotify_event) + event->len;
        }
    }
    return names;
}
