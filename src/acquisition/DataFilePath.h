#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>

// The data file path of the debugging page: the recording target, or the
// replay source while a replay runs; empty means neither. The user-interface
// thread replaces it while the reader thread reads it, so it is only ever
// exchanged whole, under a lock.
class DataFilePath
{
public:
    QString Get() const
    {
        QMutexLocker locker(&m_lock);
        return m_path;
    }
    void Set(const QString &path)
    {
        QMutexLocker locker(&m_lock);
        m_path = path;
    }
    void Clear() { Set(QString()); }

private:
    mutable QMutex m_lock;
    QString m_path;
};
