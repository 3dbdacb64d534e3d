#pragma once

#include <QByteArray>
#include <QString>

// Text for the user: results on stdout, problems on stderr, each as UTF-8
// with a line end added.
void PrintOut(const QString &text);
void PrintError(const QString &text);
// A problem in a file, as "file:line: what is wrong" ("file: what is wrong"
// when the problem has no line).
void ReportProblem(const QString &file, int line, const QString &what);

// Writes an output file whole or not at all: into a temporary file beside
// it, renamed over the target only once everything was written, so a full
// disk or a failure half-way leaves no half-written file (and an existing
// file as it was). A target that exists but is no regular file (a pipe,
// /dev/stdout) is written directly. On failure reports the reason and
// returns false.
bool WriteOutputFile(const QString &path, const QByteArray &bytes);
