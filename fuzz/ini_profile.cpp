// The INI profile reader and writer. The input is a file and one entry to write:
// file, section, key and value, separated by the last three 0x00 bytes (names
// and value as UTF-8; a value of a single 0x01 removes the key). A written key
// must read back as written (under its names as the reader takes them: blanks
// stripped, case folded; the value with blanks and one pair of quotes stripped,
// 511 characters at most); every other key must read as before; an entry the
// writer refuses must leave the file byte for byte.

#include "FuzzTarget.h"

#include "platform/IniProfile.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Snapshot
{
    QHash<QString, QHash<QString, QString>> values;

    explicit Snapshot(const IniProfile &ini)
    {
        for (const QString &section : ini.sectionNames())
            for (const QString &key : ini.keyNames(section))
                values[section][key] = ini.readString(section, key);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> parts;
    qsizetype end = input.size();
    for (int i = 0; i < 3; ++i) {
        const qsizetype zero = input.lastIndexOf('\0', end - 1);
        if (zero < 0 || end == 0)
            break;
        parts.prepend(input.mid(zero + 1, end - zero - 1));
        end = zero;
    }
    const QByteArray file = input.left(end);
    const IniProfile before = IniProfile::fromText(DecodeProfileText(file));
    const Snapshot was(before);
    if (parts.size() < 3)
        return 0;

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    QFile::remove(path);
    FUZZ_CHECK(WriteTextFileBytes(path, file));
    const QString section = QString::fromUtf8(parts[0]);
    const QString key = QString::fromUtf8(parts[1]);
    const QString value = parts[2] == "\x01" ? QString() : QString::fromUtf8(parts[2]);

    const bool written = WritePrivateProfileString(section, key, value, path);
    QFile in(path);
    FUZZ_CHECK(in.open(QIODevice::ReadOnly));
    const QByteArray after = in.readAll();
    if (!written) {
        FUZZ_CHECK(after == file);
        return 0;
    }
    FUZZ_CHECK(IsWritableProfileEntry(section, key, value));
    const IniProfile now = IniProfile::fromText(DecodeProfileText(after));
    // The written names as the reader folds them.
    const IniProfile names = IniProfile::fromText(u'[' + section + QStringLiteral("]\n") + key + u'=');
    const QString writtenSection = names.sectionNames().value(0);
    const QString writtenKey = names.keyNames(writtenSection).value(0);
    if (!value.isNull())
        FUZZ_CHECK(now.readString(writtenSection, writtenKey, QStringLiteral("\x01 absent")) == IniProfile::cleanText(value));
    for (auto s = was.values.cbegin(); s != was.values.cend(); ++s) {
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            if (s.key() == writtenSection && k.key() == writtenKey)
                continue;
            FUZZ_CHECK(now.readString(s.key(), k.key(), QStringLiteral("\x01 absent")) == k.value());
        }
    }
    return 0;
}
