#include "CliOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

void PrintOut(const QString &text)
{
    const QByteArray bytes = (text.endsWith(u'\n') ? text : text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintError(const QString &text)
{
    const QByteArray bytes = (text.endsWith(u'\n') ? text : text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void ReportProblem(const QString &file, int line, const QString &what)
{
    if (line > 0)
        PrintError(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what));
    else
        PrintError(QStringLiteral("%1: %2").arg(file, what));
}

bool WriteOutputFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        // Renaming over a device or a pipe would replace it; write it in place.
        QFile direct(path);
        if (!direct.open(QIODevice::WriteOnly) || direct.write(bytes) != bytes.size() || !direct.flush()) {
            ReportProblem(path, 0, QStringLiteral("cannot be written: %1").arg(direct.errorString()));
            return false;
        }
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ReportProblem(path, 0, QStringLiteral("cannot be written: %1").arg(file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        ReportProblem(path, 0, QStringLiteral("cannot be written: %1").arg(file.errorString()));
        return false;
    }
    return true;
}
