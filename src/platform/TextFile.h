#pragma once

#include <QByteArray>
#include <QString>

// Text files are handled the same on every platform: reading turns CR LF into LF,
// writing turns LF into CR LF.

QByteArray ToLfLineEnds(const QByteArray &bytes);
QByteArray ToCrLfLineEnds(const QByteArray &bytes);

// Files this tool reads whole (chip definitions, config headers, INI files) are
// small text files; anything larger is none of them, and reading it whole would
// stall the window or exhaust memory.
constexpr qint64 kMaxReadFileBytes = 16 * 1024 * 1024;

// Reads a regular file of at most kMaxReadFileBytes bytes as it is. False when it
// is missing or unreadable, larger, or not a regular file: opening a named pipe
// blocks until a writer comes, and a device such as /dev/zero never ends.
bool ReadSmallFile(const QString &path, QByteArray *content);

// Reads a text file (ReadSmallFile, then CR LF becomes LF); false when
// ReadSmallFile refuses it.
bool ReadTextFile(const QString &path, QByteArray *content);
// Writes a text file (LF becomes CR LF); false when it cannot be written.
bool WriteTextFile(const QString &path, const QByteArray &content);
// Writes bytes as they are; the old file stays intact when writing fails.
bool WriteTextFileBytes(const QString &path, const QByteArray &bytes);

QByteArray EncodeUtf16LeWithBom(const QString &text);
