#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;
class QIODevice;
class QSaveFile;

// Text for the user: results on stdout, problems on stderr, each as UTF-8
// with a line end added.
void PrintOut(const QString &text);
void PrintError(const QString &text);
// A problem in a file, as "file:line: what is wrong" ("file: what is wrong"
// when the problem has no line).
void ReportProblem(const QString &file, int line, const QString &what);

// An output file written whole or not at all: into a temporary file beside
// it, renamed over the target only by Commit() once everything was written,
// so a full disk or a failure half-way leaves no half-written file (and an
// existing file as it was). A target that exists but is no regular file (a
// pipe, /dev/stdout) is written directly. Open() and Commit() report a
// failure themselves; without Commit() nothing replaces the target.
class OutputFile
{
public:
    explicit OutputFile(const QString &path);
    ~OutputFile();

    bool Open();
    QIODevice &Device();
    bool Commit();

private:
    bool Fail();

    QString m_path;
    std::unique_ptr<QSaveFile> m_save;
    std::unique_ptr<QFile> m_direct;
};

// The same for bytes already at hand.
bool WriteOutputFile(const QString &path, const QByteArray &bytes);
