#pragma once

#include <QByteArray>
#include <QString>

// Text files are handled the same on every platform: reading turns CR LF into LF,
// writing turns LF into CR LF.

QByteArray ToLfLineEnds(const QByteArray &bytes);
QByteArray ToCrLfLineEnds(const QByteArray &bytes);

#include "UserFile.h"

// Reads a regular file of at most kMaxReadFileBytes bytes as it is (ReadUserFile).
bool ReadSmallFile(const QString &path, QByteArray *content, QString *reason = nullptr);

// Reads a text file (ReadSmallFile, then CR LF becomes LF).
bool ReadTextFile(const QString &path, QByteArray *content, QString *reason = nullptr);
// Writes a text file (LF becomes CR LF) whole or not at all (WriteUserFile).
bool WriteTextFile(const QString &path, const QByteArray &content, QString *reason = nullptr,
                   QString *note = nullptr);
// Writes bytes as they are, whole or not at all (WriteUserFile).
bool WriteTextFileBytes(const QString &path, const QByteArray &bytes, QString *reason = nullptr,
                        QString *note = nullptr);

QByteArray EncodeUtf16LeWithBom(const QString &text);
