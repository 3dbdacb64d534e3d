/*
 * Converts line ends and wraps the user-file reader and writer, plus a UTF-16LE encoder. Reading
 * drops the CR of each CR LF; writing puts a CR before every LF.
 */
#include "TextFile.h"


QByteArray ToLfLineEnds(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A CR not followed by LF is kept: "a\r\r\nb" becomes "a\r\nb".
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            continue;
        out.append(bytes[i]);
    }
    return out;
}

QByteArray ToCrLfLineEnds(const QByteArray &bytes)
{
    QByteArray out;
    // Reserves one extra byte for each LF.
    out.reserve(bytes.size() + bytes.count('\n'));
    for (char c : bytes) {
        if (c == '\n')
            out.append('\r');
        out.append(c);
    }
    return out;
}

bool ReadSmallFile(const QString &path, QByteArray *content, QString *reason)
{
    return ReadUserFile(path, content, reason);
}

bool ReadTextFile(const QString &path, QByteArray *content, QString *reason)
{
    QByteArray bytes;
    if (!ReadSmallFile(path, &bytes, reason))
        return false;
    *content = ToLfLineEnds(bytes);
    return true;
}

bool WriteTextFile(const QString &path, const QByteArray &content, QString *reason, QString *note)
{
    return WriteTextFileBytes(path, ToCrLfLineEnds(content), reason, note);
}

bool WriteTextFileBytes(const QString &path, const QByteArray &bytes, QString *reason, QString *note)
{
    return WriteUserFile(path, bytes, reason, note);
}

QByteArray EncodeUtf16LeWithBom(const QString &text)
{
    // Writes the FF FE byte-order mark, then each UTF-16 code unit low byte first. A surrogate
    // pair is two QChars, so it passes through as two units.
    QByteArray out("\xFF\xFE", 2);
    out.reserve(2 + text.size() * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    return out;
}
