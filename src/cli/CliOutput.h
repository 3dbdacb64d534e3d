#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
class UserFileWriter;

// Text for the user: results on stdout, problems on stderr, each as UTF-8
// with a line end added.
void PrintOut(const QString &text);
void PrintError(const QString &text);
// A problem in a file, as "file:line: what is wrong" ("file: what is wrong"
// when the problem has no line).
void ReportProblem(const QString &file, int line, const QString &what);

// An output file written whole or not at all, through UserFileWriter: into a
// scratch file beside it that replaces the target only in Commit(), once every
// byte was written, flushed and checked, so a full disk or a failure half-way
// leaves no half-written file (and an existing file as it was). A target that
// exists but is no regular file (a pipe, a device) is refused. Open() and
// Commit() report a failure themselves as "file: cannot be written: reason",
// and Commit() what the user should know of a write that succeeded (written in
// place, a hard link split); without Commit() nothing replaces the target.
class OutputFile
{
public:
    explicit OutputFile(const QString &path);
    ~OutputFile();

    bool Open();
    // Writes go to the writer; a refused write fails here, with the reason as
    // the device's error string.
    QIODevice &Device();
    bool Commit();

private:
    bool Fail();

    QString m_path;
    std::unique_ptr<UserFileWriter> m_writer;
    std::unique_ptr<QIODevice> m_device;
};

// The same for bytes already at hand.
bool WriteOutputFile(const QString &path, const QByteArray &bytes);
