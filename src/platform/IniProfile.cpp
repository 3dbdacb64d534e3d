/*
 * Parses INI text into a read-only profile and edits INI files in place. fromText keeps the whole
 * text once and pools the case-folded names. It builds section and key tables sorted by folded
 * name that hold offsets into those two strings, so lookups are binary searches, and later
 * duplicate sections and keys are recorded rather than read. The Get functions load and parse the
 * file on each call. WritePrivateProfileString works on the raw bytes instead: it detects the
 * encoding, decodes each line alone to classify it, and replaces, removes or inserts just one
 * line.
 */
#include "IniProfile.h"

#include "TextFile.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <numeric>

namespace {

bool isBlank(QChar c)
{
    // Only these ASCII blanks are trimmed, so a value keeps any other Unicode space at its ends.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// A name case-folded as the stored names are, without a heap allocation for
// the plain ASCII names files use: a chip catalogue asks for millions of them.
class FoldedName
{
public:
    explicit FoldedName(QStringView name)
    {
        // Non-ASCII names take full Unicode case folding. ASCII names only lower A to Z, which
        // gives the same result for that range.
        const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii) {
            m_other = name.toString().toCaseFolded();
            return;
        }
        m_ascii.resize(name.size());
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            m_ascii[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        }
    }
    // Not copyable, because view() may point into this object's own buffer.
    FoldedName(const FoldedName &) = delete;
    FoldedName &operator=(const FoldedName &) = delete;

    QStringView view() const
    {
        // m_other stays null for ASCII names, so its nullness tells which buffer holds the folded
        // name. The view is valid only while this object lives.
        return m_other.isNull() ? QStringView(m_ascii.constData(), m_ascii.size()) : QStringView(m_other);
    }

private:
    QVarLengthArray<char16_t, 64> m_ascii;
    QString m_other;
};

// What one line of an INI file is to the reader, and so to the writer too.
struct IniLine
{
    enum Kind { Blank, Section, Entry } kind = Blank;
    QString written;     // section or key as written, trimmed
    QString name;        // the same, case-folded
    QString value;       // an entry's raw value (after the first "="), null without "="
};

IniLine classifyLine(QStringView rawLine)
{
    IniLine line;
    const QStringView t = trimBlanks(rawLine);
    if (t.isEmpty())
        return line;
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        line.kind = IniLine::Section;
        // Without a closing bracket the rest of the line is the name, so "[Keys" names Keys. Text
        // after "]" is ignored.
        line.written = trimBlanks(t.mid(1, close < 0 ? -1 : close - 1)).toString();
        line.name = line.written.toCaseFolded();
        return line;
    }
    const qsizetype eq = t.indexOf(u'=');
    line.kind = IniLine::Entry;
    // A line without "=" is still an entry, named by its whole trimmed text, so the writer can
    // match and replace it.
    line.written = (eq < 0 ? t : trimBlanks(t.left(eq))).toString();
    line.name = line.written.toCaseFolded();
    if (eq >= 0)
        line.value = t.mid(eq + 1).toString();
    return line;
}

// Splits decoded text into lines, accepting LF, CR LF and lone CR.
QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one break. A trailing break adds no empty line, and a last line
            // without a break is still kept.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// How a profile file's bytes are encoded, as DecodeProfileText decides it.
struct ProfileCodec
{
    enum Kind { Utf16Le, Utf16Be, Utf8, Local8Bit } kind = Utf8;
    qsizetype bomBytes = 0;

    // A byte-order mark decides first. Otherwise the whole file is trial-decoded as UTF-8, and any
    // invalid sequence makes it the system 8-bit encoding.
    static ProfileCodec of(const QByteArray &bytes)
    {
        if (bytes.startsWith("\xFF\xFE"))
            return {Utf16Le, 2};
        if (bytes.startsWith("\xFE\xFF"))
            return {Utf16Be, 2};
        if (bytes.startsWith("\xEF\xBB\xBF"))
            return {Utf8, 3};
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8(bytes);
        return {utf8.hasError() ? Local8Bit : Utf8, 0};
    }

    // UTF-8 and the system encoding are scanned one byte at a time for CR and LF.
    int unitBytes() const { return kind == Utf16Le || kind == Utf16Be ? 2 : 1; }

    // The code unit at byte offset i (a whole unit must be there).
    char16_t unitAt(const QByteArray &bytes, qsizetype i) const
    {
        const auto b = [&](qsizetype k) { return char16_t(uchar(bytes[k])); };
        switch (kind) {
        case Utf16Le: return char16_t(b(i) | (b(i + 1) << 8));
        case Utf16Be: return char16_t((b(i) << 8) | b(i + 1));
        default: return b(i);
        }
    }

    // A byte-order mark inside the text stays a character: the writer decodes
    // line by line, and a line starting with one must read as the reader reads
    // it within the whole file (not as a section, for "\uFEFF[Keys"). Stateless,
    // so a sequence cut by the end of the file is a replacement character, as it
    // is once the writer has added a line after it.
    QString decode(QByteArrayView bytes) const
    {
        const auto keep = QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless;
        switch (kind) {
        case Utf16Le: return QStringDecoder(QStringDecoder::Utf16LE, keep)(bytes);
        case Utf16Be: return QStringDecoder(QStringDecoder::Utf16BE, keep)(bytes);
        case Utf8: return QStringDecoder(QStringDecoder::Utf8, keep)(bytes);
        default: return QStringDecoder(QStringDecoder::System, keep)(bytes);
        }
    }

    QByteArray encode(const QString &text) const
    {
        switch (kind) {
        // The first two bytes are dropped, because a line's bytes are spliced into a file that
        // keeps its own leading mark.
        case Utf16Le: return EncodeUtf16LeWithBom(text).mid(2);
        case Utf16Be: {
            // Each UTF-16 code unit goes high byte first. A surrogate pair passes as its two
            // units.
            QByteArray out;
            for (QChar c : text) {
                out.append(char(c.unicode() >> 8));
                out.append(char(c.unicode() & 0xFF));
            }
            return out;
        }
        case Utf8: return text.toUtf8();
        default: return text.toLocal8Bit();
        }
    }
};

// A line of a profile file in bytes: its text runs from begin to textEnd, its
// line break (if any) from textEnd to end.
struct ByteLine
{
    qsizetype begin, textEnd, end;
};

QList<ByteLine> splitByteLines(const QByteArray &bytes, const ProfileCodec &codec)
{
    QList<ByteLine> lines;
    const int unit = codec.unitBytes();
    const qsizetype n = bytes.size();
    // Lines start after the mark, so the first line never contains it.
    qsizetype start = codec.bomBytes;
    qsizetype i = start;
    // A trailing byte too short for a whole unit is not examined, but it stays inside the last
    // line.
    while (i + unit <= n) {
        const char16_t c = codec.unitAt(bytes, i);
        if (c != u'\n' && c != u'\r') {
            i += unit;
            continue;
        }
        qsizetype next = i + unit;
        if (c == u'\r' && next + unit <= n && codec.unitAt(bytes, next) == u'\n')
            next += unit;
        // For example, "a\r\nb" in UTF-8 gives {0,1,3} and then {3,4,4}.
        lines.append({start, i, next});
        start = i = next;
    }
    if (start < n)
        lines.append({start, n, n});
    return lines;
}

} // namespace

QString DecodeProfileText(const QByteArray &bytes)
{
    const ProfileCodec codec = ProfileCodec::of(bytes);
    // The mark is skipped by byte count, so the decoded text starts with the first real character.
    return codec.decode(QByteArrayView(bytes).sliced(codec.bomBytes));
}

IniProfile IniProfile::load(const QString &path)
{
    QByteArray bytes;
    // An unreadable file gives an empty profile, so every read returns its default.
    if (!ReadSmallFile(path, &bytes))
        return {};
    return fromText(DecodeProfileText(bytes));
}

namespace {

// What the parse keeps of a line before it knows which sections and keys win.
struct ParsedSection
{
    // Offsets and lengths rather than strings, so a line costs no string of its own until the
    // winners are known.
    int nameAt, nameLength; // folded, in the name pool
    int writtenAt, writtenLength; // as written, in the text
    int line;
};
struct ParsedKey
{
    int section; // index into the parsed sections
    int nameAt, nameLength;
    int writtenAt, writtenLength;
    int valueAt, valueLength;
    int line;
};

int offsetIn(const QString &text, QStringView part)
{
    // Meaningful only for a view into text itself, which every caller passes.
    return int(part.data() - text.constData());
}

} // namespace

IniProfile IniProfile::fromText(const QString &text)
{
    IniProfile profile;
    // Every view and offset below is taken from this stored copy, so the offsets stay valid in the
    // returned profile.
    profile.m_text = text;
    const QString &t = profile.m_text;
    QString &names = profile.m_names;
    const auto addName = [&](QStringView written) {
        const int at = int(names.size());
        // The returned pair is the folded name's start and length in the pool.
        names += FoldedName(written).view();
        return std::pair<int, int>(at, int(names.size()) - at);
    };
    // A refused profile holds no text or tables, only the reason.
    const auto refuse = [&](const QString &why) {
        IniProfile refused;
        refused.m_refusal = why;
        return refused;
    };

    QVector<ParsedSection> sections;
    QVector<ParsedKey> keys;
    names.reserve(t.size() / 2);
    const QList<QStringView> lines = splitLines(t);
    keys.reserve(std::min<qsizetype>(lines.size(), kMaxKeys));
    int lineNumber = 0;
    for (QStringView rawLine : lines) {
        ++lineNumber;
        const QStringView line = trimBlanks(rawLine);
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[')) {
            // The limits are checked before adding, so exactly kMaxSections sections or kMaxKeys
            // keys still load.
            if (sections.size() >= kMaxSections)
                return refuse(QStringLiteral("more than %1 sections").arg(kMaxSections));
            const qsizetype close = line.indexOf(u']');
            const QStringView written = trimBlanks(line.mid(1, close < 0 ? -1 : close - 1));
            const auto [at, length] = addName(written);
            sections.append({at, length, offsetIn(t, written), int(written.size()), lineNumber});
            continue;
        }
        // Lines before the first section header belong to no section and are ignored.
        if (sections.isEmpty())
            continue;
        if (keys.size() >= kMaxKeys)
            return refuse(QStringLiteral("more than %1 keys").arg(kMaxKeys));
        const qsizetype eq = line.indexOf(u'=');
        const QStringView written = eq < 0 ? line : trimBlanks(line.left(eq));
        const auto [at, length] = addName(written);
        // A valueLength of -1 marks a key without "=", whose value reads as null.
        ParsedKey key{int(sections.size()) - 1, at, length, offsetIn(t, written), int(written.size()), 0, -1, lineNumber};
        if (eq >= 0) {
            // The value runs from just after "=" to the end of the trimmed line, keeping its
            // leading blanks until cleanView trims them.
            key.valueAt = offsetIn(t, line) + int(eq) + 1;
            key.valueLength = int(line.size() - eq - 1);
        }
        keys.append(key);
    }

    const auto name = [&](int at, int length) { return QStringView(names).mid(at, length); };
    const auto written = [&](int at, int length) { return t.mid(at, length); };

    // The first section of each name wins; the keys of a later one are not read.
    QVector<int> sectionOrder(sections.size());
    // The stable sort keeps file order among equal names, so the first occurrence of each name
    // leads its run.
    std::iota(sectionOrder.begin(), sectionOrder.end(), 0);
    std::stable_sort(sectionOrder.begin(), sectionOrder.end(), [&](int a, int b) {
        return name(sections[a].nameAt, sections[a].nameLength) < name(sections[b].nameAt, sections[b].nameLength);
    });
    QVector<int> winnerOf(sections.size(), -1); // parsed section -> index in m_sections
    for (qsizetype i = 0; i < sectionOrder.size(); ++i) {
        const ParsedSection &s = sections[sectionOrder[i]];
        if (i > 0) {
            const ParsedSection &before = sections[sectionOrder[i - 1]];
            if (name(s.nameAt, s.nameLength) == name(before.nameAt, before.nameLength)) {
                // The last appended section is this run's winner, because every later duplicate
                // skips the append.
                const int winnerLine = profile.m_sections.last().line; // the first of this name
                profile.m_duplicates.append({written(s.writtenAt, s.writtenLength), QString(), s.line, winnerLine});
                continue;
            }
        }
        // m_sections is appended in name order, which findSection's lower_bound relies on.
        winnerOf[sectionOrder[i]] = int(profile.m_sections.size());
        profile.m_sections.append({s.nameAt, s.nameLength, s.line, 0, 0});
    }

    // Keys of the winning sections, by section then name, first one first.
    QVector<int> keyOrder;
    keyOrder.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        // Keys of losing sections are dropped here and never read.
        if (winnerOf[keys[i].section] >= 0)
            keyOrder.append(i);
    }
    // Sorting stably by winner, then by name, makes each section's keys one slice in name order,
    // with file order among equal names. firstKey, keyCount and find depend on that.
    std::stable_sort(keyOrder.begin(), keyOrder.end(), [&](int a, int b) {
        const int sa = winnerOf[keys[a].section], sb = winnerOf[keys[b].section];
        if (sa != sb)
            return sa < sb;
        return name(keys[a].nameAt, keys[a].nameLength) < name(keys[b].nameAt, keys[b].nameLength);
    });
    profile.m_keys.reserve(keyOrder.size());
    for (qsizetype i = 0; i < keyOrder.size(); ++i) {
        const ParsedKey &k = keys[keyOrder[i]];
        const int section = winnerOf[k.section];
        Section &s = profile.m_sections[section];
        if (!profile.m_keys.isEmpty()) {
            const Key &last = profile.m_keys.last();
            if (last.section == section && name(k.nameAt, k.nameLength) == name(last.nameAt, last.nameLength)) {
                // A repeated comment line is no repeated key.
                const QString key = written(k.writtenAt, k.writtenLength);
                // The repeat is dropped either way; whether it starts with ";" only decides
                // whether it is reported.
                if (!key.startsWith(u';')) {
                    const ParsedSection &ps = sections[k.section];
                    profile.m_duplicates.append({written(ps.writtenAt, ps.writtenLength), key, k.line, last.line});
                }
                continue;
            }
        }
        // Keys arrive grouped by section, so the first key kept for a section marks where its
        // slice starts.
        if (s.keyCount == 0)
            s.firstKey = int(profile.m_keys.size());
        ++s.keyCount;
        profile.m_keys.append({section, k.nameAt, k.nameLength, k.valueAt, k.valueLength, k.line});
    }
    // Duplicate sections and keys are reported together in file-line order.
    std::stable_sort(profile.m_duplicates.begin(), profile.m_duplicates.end(),
                     [](const ProfileDuplicate &a, const ProfileDuplicate &b) { return a.line < b.line; });
    return profile;
}

bool IniProfile::hasSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

QStringList IniProfile::sectionNames() const
{
    QStringList out;
    out.reserve(m_sections.size());
    for (const Section &s : m_sections)
        out.append(nameOf(s.nameAt, s.nameLength).toString());
    return out;
}

QStringList IniProfile::keyNames(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section)) {
        for (int i = s->firstKey; i < s->firstKey + s->keyCount; ++i)
            out.append(nameOf(m_keys[i].nameAt, m_keys[i].nameLength).toString());
    }
    return out;
}

const IniProfile::Section *IniProfile::findSection(const QString &section) const
{
    const FoldedName folded(section);
    // Uses the same folding as the stored names, so "KEYS" finds a section written [Keys].
    const auto it = std::lower_bound(m_sections.cbegin(), m_sections.cend(), folded.view(),
                                     [this](const Section &s, QStringView n) { return nameOf(s.nameAt, s.nameLength) < n; });
    if (it == m_sections.cend() || nameOf(it->nameAt, it->nameLength) != folded.view())
        return nullptr;
    return &*it;
}

const IniProfile::Key *IniProfile::find(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const FoldedName folded(key);
    // The binary search covers only this section's slice of m_keys.
    const auto first = m_keys.cbegin() + s->firstKey, last = first + s->keyCount;
    const auto it = std::lower_bound(first, last, folded.view(),
                                     [this](const Key &k, QStringView n) { return nameOf(k.nameAt, k.nameLength) < n; });
    if (it == last || nameOf(it->nameAt, it->nameLength) != folded.view())
        return nullptr;
    return &*it;
}

QString IniProfile::valueOf(const Key &key) const
{
    // A key without "=" gives a null string, not an empty one.
    return key.valueLength < 0 ? QString() : m_text.mid(key.valueAt, key.valueLength);
}

int IniProfile::lineOf(const QString &section, const QString &key) const
{
    // An empty key asks for the section's own line. The result 0 means not found, since lines
    // count from 1.
    if (key.isEmpty()) {
        const Section *s = findSection(section);
        return s ? s->line : 0;
    }
    const Key *k = find(section, key);
    return k ? k->line : 0;
}

void IniProfile::logRead(const QString &section, const QString &key, const Key *found, bool integer,
                         const QString &defaultValue) const
{
    // A missing key is logged at its section's line, or at 0 when the section is missing too.
    const int line = found ? found->line : lineOf(section);
    m_readLog->append({section, key, found != nullptr, found ? valueOf(*found) : QString(), line, integer, defaultValue});
}

int IniProfile::parseInt(QStringView value)
{
    qsizetype i = 0;
    const qsizetype n = value.size();
    while (i < n && isBlank(value[i]))
        ++i;
    bool negative = false;
    if (i < n && (value[i] == u'-' || value[i] == u'+')) {
        negative = value[i] == u'-';
        ++i;
    }
    // Digits stop at the first non-digit, so " -12abc" gives -12 and "abc" gives 0. The sum is
    // unsigned, so a long number wraps instead of overflowing.
    quint32 result = 0;
    for (; i < n && value[i] >= u'0' && value[i] <= u'9'; ++i)
        result = result * 10u + quint32(value[i].unicode() - u'0');
    // 0u - result negates modulo 2^32 and the cast reads it back, so "-5" becomes 0xFFFFFFFB and
    // then -5.
    return int(negative ? 0u - result : result);
}

QStringView IniProfile::cleanView(QStringView rawValue)
{
    QStringView v = trimBlanks(rawValue);
    if (v.size() >= 2) {
        const QChar first = v.front(), last = v.back();
        // One pair of matching quotes is removed, so "\"a b\"" gives a b, while "\"a'" stays as
        // written.
        if ((first == u'"' || first == u'\'') && first == last)
            v = v.mid(1, v.size() - 2);
    }
    // The length is capped at kMaxTextLength after unquoting.
    return v.left(kMaxTextLength);
}

QString IniProfile::cleanText(const QString &rawValue)
{
    const QStringView v = cleanView(rawValue);
    // Equal size means nothing was trimmed, unquoted or cut, so the original string is returned as
    // it is.
    return v.size() == rawValue.size() ? rawValue : v.toString();
}

int IniProfile::readInt(const QString &section, const QString &key, int defaultValue) const
{
    const Key *found = find(section, key);
    if (m_readLog)
        logRead(section, key, found, true, QString::number(defaultValue));
    // A key present without "=" reads as 0, not as the default; only a missing key gives the
    // default.
    if (!found || found->valueLength < 0)
        return found ? 0 : defaultValue;
    return parseInt(cleanView(QStringView(m_text).mid(found->valueAt, found->valueLength)));
}

QString IniProfile::readString(const QString &section, const QString &key,
                               const QString &defaultValue) const
{
    const Key *found = find(section, key);
    if (m_readLog)
        logRead(section, key, found, false, defaultValue);
    // The default goes through the same trimming, unquoting and cap as a found value.
    return cleanText(found ? valueOf(*found) : defaultValue);
}

int GetPrivateProfileInt(const QString &section, const QString &key, int defaultValue,
                         const QString &path)
{
    // Each call reads and parses the whole file again.
    return IniProfile::load(path).readInt(section, key, defaultValue);
}

QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, const QString &path)
{
    return IniProfile::load(path).readString(section, key, defaultValue);
}

bool IsWritableProfileEntry(const QString &section, const QString &key, const QString &value)
{
    const auto hasLineBreak = [](const QString &s) {
        return s.contains(u'\r') || s.contains(u'\n');
    };
    // A line break would split the entry into lines the reader sees separately.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;
    // "]" would end the section name early; "=" would end the key early, and a
    // key starting with "[" would read as a section.
    return !section.contains(u']') && !key.contains(u'=') && !trimBlanks(key).startsWith(u'[');
}

bool WritePrivateProfileString(const QString &section, const QString &key,
                               const QString &value, const QString &path)
{
    if (!IsWritableProfileEntry(section, key, value))
        return false;
    QByteArray bytes;
    // A missing file counts as empty and is created by the write, but an existing unreadable file
    // fails.
    if (QFileInfo::exists(path) && !ReadSmallFile(path, &bytes))
        return false;

    // Only the changed line is re-encoded; every other byte stays as it was,
    // whatever the file's encoding.
    const ProfileCodec codec = ProfileCodec::of(bytes);
    if (codec.unitBytes() == 2 && bytes.size() % 2 != 0)
        return false; // a cut UTF-16 file: a line added after the odd byte would not read back
    const QList<ByteLine> lines = splitByteLines(bytes, codec);
    const auto lineAt = [&](qsizetype i) {
        const ByteLine &l = lines[i];
        // Each line is decoded alone and classified by the reader's rules, so the line matched is
        // the one the reader would use.
        return classifyLine(codec.decode(QByteArrayView(bytes).sliced(l.begin, l.textEnd - l.begin)));
    };
    // The new line takes the file's own line ending, copied from its first line. A new file, or
    // one whose only line has no break, gets CR LF in its encoding.
    QByteArray eol = codec.encode(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines[0].end > lines[0].textEnd)
        eol = bytes.mid(lines[0].textEnd, lines[0].end - lines[0].textEnd);

    const QString wantedSection = trimBlanks(section).toString().toCaseFolded();
    const QString wantedKey = trimBlanks(key).toString().toCaseFolded();
    // The key is written as given, while matching uses its trimmed, folded form.
    const QByteArray newLine = codec.encode(key + u'=' + value);

    qsizetype sectionLine = -1;
    // Only the first section of that name is searched, which is the one the reader keeps.
    for (qsizetype i = 0; i < lines.size() && sectionLine < 0; ++i) {
        const IniLine line = lineAt(i);
        if (line.kind == IniLine::Section && line.name == wantedSection)
            sectionLine = i;
    }
    if (sectionLine < 0) {
        // A null value deletes, and a missing section leaves nothing to delete, which counts as
        // success.
        if (value.isNull())
            return true;
        // A last line without a break gets one first, so the new section header starts its own
        // line.
        if (!lines.isEmpty() && lines.last().end == lines.last().textEnd)
            bytes += eol;
        bytes += codec.encode(u'[' + section + u']') + eol + newLine + eol;
        return WriteTextFileBytes(path, bytes);
    }

    qsizetype lastFilled = sectionLine;
    // The scan stops at the next header. Only the first matching key is changed, which is also the
    // one the reader keeps.
    for (qsizetype i = sectionLine + 1; i < lines.size(); ++i) {
        const IniLine line = lineAt(i);
        if (line.kind == IniLine::Section)
            break;
        if (line.kind == IniLine::Blank)
            continue;
        // Tracks the last non-blank line, so a new key goes before the blank lines that end the
        // section.
        lastFilled = i;
        if (line.name != wantedKey)
            continue;
        const ByteLine &l = lines[i];
        // Deletion removes the line together with its break, while replacement keeps the old
        // break.
        if (value.isNull())
            bytes.remove(l.begin, l.end - l.begin);
        else
            bytes.replace(l.begin, l.textEnd - l.begin, newLine);
        return WriteTextFileBytes(path, bytes);
    }
    if (value.isNull())
        return true;
    // After the section's last non-blank line.
    const ByteLine &after = lines[lastFilled];
    // A line without a break is the file's last, so the break goes before the new line and the
    // file still ends without one. Otherwise the new line brings its own break.
    if (after.end == after.textEnd)
        bytes.insert(after.end, eol + newLine);
    else
        bytes.insert(after.end, newLine + eol);
    return WriteTextFileBytes(path, bytes);
}
