#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QByteArray ToLfLineEnds(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            continue;
        out.append(bytes[i]);
    }
    return out;
}

QByteArray ToCrLfLineEnds(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.count('\n'));
    for (char c : bytes) {
        if (c == '\n')
            out.append('\r');
        out.append(c);
    }
    return out;
}

bool ReadSmallFile(const QString &path, QByteArray *content)
{
    // Follows links: a link to a device is refused like the device.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaxReadFileBytes)
        return false;
    // One byte more than the size tells a file that grew past the cap meanwhile.
    QByteArray bytes = file.read(file.size() + 1);
    if (bytes.size() > kMaxReadFileBytes)
        return false;
    *content = std::move(bytes);
    return true;
}

bool ReadTextFile(const QString &path, QByteArray *content)
{
    QByteArray bytes;
    if (!ReadSmallFile(path, &bytes))
        return false;
    *content = ToLfLineEnds(bytes);
    return true;
}

bool WriteTextFile(const QString &path, const QByteArray &content)
{
    return WriteTextFileBytes(path, ToCrLfLineEnds(content));
}

bool WriteTextFileBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray EncodeUtf16LeWithBom(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    out.reserve(2 + text.size() * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    return out;
}
