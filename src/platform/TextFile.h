#pragma once

#include <QByteArray>
#include <QString>

// Text files are handled the same on every platform: reading turns CR LF into LF,
// writing turns LF into CR LF.

QByteArray ToLfLineEnds(const QByteArray &bytes);
QByteArray ToCrLfLineEnds(const QByteArray &bytes);

// Reads a text file; false when it cannot be opened.
bool ReadTextFile(const QString &path, QByteArray *content);
// Writes a text file (LF becomes CR LF); false when it cannot be written.
bool WriteTextFile(const QString &path, const QByteArray &content);
// Writes bytes as they are; the old file stays intact when writing fails.
bool WriteTextFileBytes(const QString &path, const QByteArray &bytes);

QByteArray EncodeUtf16LeWithBom(const QString &text);
