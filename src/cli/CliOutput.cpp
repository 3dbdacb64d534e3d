/*
 * Prints results and problems as UTF-8 text, and writes output files through UserFileWriter.
 * OutputFile puts a write-only QIODevice in front of the writer, so streaming code can write into
 * it; the caller must call Open, write through Device, then Commit.
 */
#include "CliOutput.h"

#include "platform/UserFile.h"

#include <QIODevice>

#include <cstdio>

void PrintOut(const QString &text)
{
    // A line end is added only when missing, and each call flushes, so stdout and stderr text
    // appears in the order it was printed.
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
        PrintError(QStringLiteral("%1:%2: %3").arg(file, QString::number(line), what));
    else
        PrintError(QStringLiteral("%1: %2").arg(file, what));
}

namespace {

// A write-only device in front of a UserFileWriter, for code that streams into
// a QIODevice (the data file sink).
class WriterDevice : public QIODevice
{
public:
    // The device opens unbuffered in its constructor, so every write reaches the writer at once;
    // reads always fail.
    explicit WriterDevice(UserFileWriter &writer) : m_writer(writer) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // A refused write returns -1 and keeps the writer's reason as the device's error string.
        if (m_writer.Write(data, size))
            return size;
        setErrorString(m_writer.Reason());
        return -1;
    }

private:
    UserFileWriter &m_writer;
};

} // namespace

// m_writer is declared before m_device, so the writer is built first and outlives the device that
// refers to it.
OutputFile::OutputFile(const QString &path) : m_path(path), m_writer(std::make_unique<UserFileWriter>(path))
{
    m_device = std::make_unique<WriterDevice>(*m_writer);
}

OutputFile::~OutputFile() = default;

bool OutputFile::Open()
{
    // Fail reports the reason and returns false, so a failed Open yields false.
    return m_writer->Open() || Fail();
}

QIODevice &OutputFile::Device()
{
    return *m_device;
}

bool OutputFile::Commit()
{
    if (!m_writer->Commit())
        return Fail();
    // A note from a successful write goes to stderr, but Commit still reports success.
    if (!m_writer->Note().isEmpty())
        ReportProblem(m_path, 0, m_writer->Note());
    return true;
}

bool OutputFile::Fail()
{
    ReportProblem(m_path, 0, QStringLiteral("cannot be written: %1").arg(m_writer->Reason()));
    return false;
}

bool WriteOutputFile(const QString &path, const QByteArray &bytes)
{
    OutputFile file(path);
    if (!file.Open())
        return false;
    file.Device().write(bytes); // a refused write fails the commit, which says why
    return file.Commit();
}
