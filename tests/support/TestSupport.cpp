/*
 * Small file helpers and a polling wait for tests. Write and read failures give back a plain
 * result instead of an error.
 */
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

QString BundledProgramFolder()
{
    // KELVRA_SOURCE_DIR is a string literal joined at compile time with "/data".
    return QStringLiteral(KELVRA_SOURCE_DIR "/data");
}

QString WriteFile(const QTemporaryDir &dir, const QString &relativePath, const QByteArray &bytes)
{
    const QString path = dir.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed open or write is ignored; the path is returned all the same.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // An unopenable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // qWait processes events while it waits, so signals and timers the condition depends on
        // can run.
        QTest::qWait(5);
    }
    return true;
}
