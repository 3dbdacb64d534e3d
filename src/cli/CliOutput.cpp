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

OutputFile::OutputFile(const QString &path) : m_path(path) {}

OutputFile::~OutputFile() = default;

bool OutputFile::Open()
{
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile()) {
        // Renaming over a device or a pipe would replace it; write it in place.
        m_direct = std::make_unique<QFile>(m_path);
        return m_direct->open(QIODevice::WriteOnly) || Fail();
    }
    m_save = std::make_unique<QSaveFile>(m_path);
    // Replacing by rename would get past a write-protected file; leave it as it is.
    if (info.exists() && !info.isWritable()) {
        ReportProblem(m_path, 0, QStringLiteral("cannot be written: the file is write-protected"));
        return false;
    }
    return m_save->open(QIODevice::WriteOnly) || Fail();
}

QIODevice &OutputFile::Device()
{
    if (m_direct)
        return *m_direct;
    return *m_save;
}

bool OutputFile::Commit()
{
    if (m_direct)
        return (m_direct->flush() && m_direct->error() == QFileDevice::NoError) || Fail();
    return m_save->commit() || Fail();
}

bool OutputFile::Fail()
{
    const QString reason = m_direct ? m_direct->errorString() : m_save->errorString();
    ReportProblem(m_path, 0, QStringLiteral("cannot be written: %1").arg(reason));
    return false;
}

bool WriteOutputFile(const QString &path, const QByteArray &bytes)
{
    OutputFile file(path);
    if (!file.Open())
        return false;
    file.Device().write(bytes);
    return file.Commit();
}
