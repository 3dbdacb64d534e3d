#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// One look-up of a key, as a maintainer checking a file needs it: whether the
// key was there, its raw text, and its line (when absent, the line of its
// section, or 0 when the section is missing too).
struct ProfileRead
{
    QString section;
    QString key;
    bool found = false;
    QString rawValue;
    int line = 0;
    bool integer = false;  // read with readInt
    QString defaultValue;  // what an absent key reads as
};

// A section or key that appears again after its first occurrence, which wins.
// `key` is empty for a repeated section.
struct ProfileDuplicate
{
    QString section;
    QString key;
    int line = 0;
    int winnerLine = 0;
};

// INI files read and written with the semantics of the classic profile functions:
// section and key names match without regard to case, the first matching section
// and key win, integers are read from the leading decimal number, text values are
// stripped of surrounding blanks and of one pair of enclosing quotation marks and
// keep at most 511 characters.
class IniProfile
{
public:
    static constexpr int kMaxTextLength = 511;
    // Far beyond any settings file or chip definition (the largest chip the
    // loader takes has some 4,400 sections and 400,000 keys); a file past
    // either is refused whole, so a file of tiny sections cannot make the
    // reader take more than a small multiple of its size.
    static constexpr int kMaxSections = 16384;
    static constexpr int kMaxKeys = 1 << 19;

    IniProfile() = default;

    // Reads the whole file once; a file that ReadSmallFile refuses gives an empty profile.
    static IniProfile load(const QString &path);
    // Parses text that has already been decoded.
    static IniProfile fromText(const QString &text);

    // Why the text was refused (too many sections or keys), or empty. A refused
    // profile holds nothing: every read gives its default.
    QString refusal() const { return m_refusal; }

    bool hasSection(const QString &section) const;
    // The sections and a section's keys that a read finds, case-folded, in no order.
    QStringList sectionNames() const;
    QStringList keyNames(const QString &section) const;
    int readInt(const QString &section, const QString &key, int defaultValue) const;
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = QString()) const;

    // Parses the way the profile functions do: optional blanks, optional sign,
    // decimal digits up to the first non-digit; no digits reads as 0. Wraps to 32 bits.
    static int parseInt(QStringView value);
    // Strips blanks and one pair of enclosing quotes, then cuts to 511 characters.
    static QString cleanText(const QString &rawValue);
    static QStringView cleanView(QStringView rawValue);

    // From now on every readInt/readString appends what it looked up to `log`
    // (nullptr stops it). Reading itself is unchanged.
    void setReadLog(QVector<ProfileRead> *log) const { m_readLog = log; }
    // The line (from 1) of the key that is read, or of the section when the key
    // is empty; 0 when absent.
    int lineOf(const QString &section, const QString &key = QString()) const;
    // Repeated sections and keys, in file order; line numbers count from 1.
    const QVector<ProfileDuplicate> &duplicates() const { return m_duplicates; }

private:
    // Names and values are spans: names (case-folded) of m_names, values of
    // m_text. No string or hash node per key, so a file of one-key sections
    // costs a few dozen bytes per line rather than kilobytes.
    struct Section
    {
        int nameAt = 0, nameLength = 0;
        int line = 0;
        int firstKey = 0, keyCount = 0; // the section's winning keys in m_keys, sorted by name
    };
    struct Key
    {
        int section = 0;
        int nameAt = 0, nameLength = 0;
        int valueAt = 0, valueLength = -1; // -1: the line has no "="
        int line = 0;
    };

    QStringView nameOf(int at, int length) const { return QStringView(m_names).mid(at, length); }
    const Section *findSection(const QString &section) const;
    const Key *find(const QString &section, const QString &key) const;
    QString valueOf(const Key &key) const;
    void logRead(const QString &section, const QString &key, const Key *found, bool integer,
                 const QString &defaultValue) const;

    QString m_text;
    QString m_names;
    QVector<Section> m_sections; // the first section of each name, sorted by name
    QVector<Key> m_keys;         // their first key of each name, grouped by section and sorted by name
    QVector<ProfileDuplicate> m_duplicates;
    QString m_refusal;
    mutable QVector<ProfileRead> *m_readLog = nullptr;
};

// Decodes an INI file's bytes: UTF-16 with a byte-order mark, UTF-8 (with or
// without a mark), otherwise the local 8-bit code page.
QString DecodeProfileText(const QByteArray &bytes);

// The classic single-value profile functions, reading the file on every call.
int GetPrivateProfileInt(const QString &section, const QString &key, int defaultValue,
                         const QString &path);
QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, const QString &path);

// False for names and values that would not read back as written: a line break
// anywhere, "]" in the section name, "=" in the key or a key starting with "[".
bool IsWritableProfileEntry(const QString &section, const QString &key, const QString &value);

// Writes key = value into the section, replacing the first matching key, adding
// the key after the last line of the first matching section, or appending a new
// section. A null value removes the key. Only that line changes: every other byte
// of the file stays as it was, and the new line takes the file's encoding and
// line ends (UTF-8 and CR LF for a new file). Returns false, writing nothing, for
// an entry that IsWritableProfileEntry refuses, and when the file cannot be read
// (ReadSmallFile) or written.
bool WritePrivateProfileString(const QString &section, const QString &key,
                               const QString &value, const QString &path);
