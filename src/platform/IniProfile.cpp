#include "IniProfile.h"

#include "TextFile.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace {

bool isBlank(QChar c)
{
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
        line.written = trimBlanks(t.mid(1, close < 0 ? -1 : close - 1)).toString();
        line.name = line.written.toCaseFolded();
        return line;
    }
    const qsizetype eq = t.indexOf(u'=');
    line.kind = IniLine::Entry;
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
        case Utf16Le: return EncodeUtf16LeWithBom(text).mid(2);
        case Utf16Be: {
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
    qsizetype start = codec.bomBytes;
    qsizetype i = start;
    while (i + unit <= n) {
        const char16_t c = codec.unitAt(bytes, i);
        if (c != u'\n' && c != u'\r') {
            i += unit;
            continue;
        }
        qsizetype next = i + unit;
        if (c == u'\r' && next + unit <= n && codec.unitAt(bytes, next) == u'\n')
            next += unit;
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
    return codec.decode(QByteArrayView(bytes).sliced(codec.bomBytes));
}

IniProfile IniProfile::load(const QString &path)
{
    QByteArray bytes;
    if (!ReadSmallFile(path, &bytes))
        return {};
    return fromText(DecodeProfileText(bytes));
}

IniProfile IniProfile::fromText(const QString &text)
{
    IniProfile profile;
    Section *current = nullptr;
    QString currentName;
    int lineNumber = 0;
    for (QStringView rawLine : splitLines(text)) {
        ++lineNumber;
        const IniLine line = classifyLine(rawLine);
        if (line.kind == IniLine::Section) {
            // A repeated section is ignored: the first one wins.
            if (profile.m_sections.contains(line.name)) {
                profile.m_duplicates.append(
                    {line.written, QString(), lineNumber, profile.m_sections.value(line.name).line});
                current = nullptr;
            } else {
                current = &profile.m_sections[line.name];
                current->line = lineNumber;
                currentName = line.written;
            }
            continue;
        }
        if (line.kind != IniLine::Entry || !current)
            continue;
        if (current->values.contains(line.name)) {
            // A repeated comment line is no repeated key.
            if (!line.written.startsWith(u';'))
                profile.m_duplicates.append({currentName, line.written, lineNumber, current->lines.value(line.name)});
            continue;
        }
        current->values.insert(line.name, line.value);
        current->lines.insert(line.name, lineNumber);
    }
    return profile;
}

bool IniProfile::hasSection(const QString &section) const
{
    return m_sections.contains(section.toCaseFolded());
}

QStringList IniProfile::sectionNames() const
{
    return m_sections.keys();
}

QStringList IniProfile::keyNames(const QString &section) const
{
    return m_sections.value(section.toCaseFolded()).values.keys();
}

const QString *IniProfile::find(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(section.toCaseFolded());
    const QString *value = nullptr;
    if (s != m_sections.constEnd()) {
        const auto k = s->values.constFind(key.toCaseFolded());
        if (k != s->values.constEnd())
            value = &*k;
    }
    return value;
}

int IniProfile::lineOf(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(section.toCaseFolded());
    if (s == m_sections.constEnd())
        return 0;
    return key.isEmpty() ? s->line : s->lines.value(key.toCaseFolded());
}

void IniProfile::logRead(const QString &section, const QString &key, const QString *value, bool integer,
                         const QString &defaultValue) const
{
    const int line = value ? lineOf(section, key) : lineOf(section);
    m_readLog->append({section, key, value != nullptr, value ? *value : QString(), line, integer, defaultValue});
}

int IniProfile::parseInt(const QString &value)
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
    quint32 result = 0;
    for (; i < n && value[i] >= u'0' && value[i] <= u'9'; ++i)
        result = result * 10u + quint32(value[i].unicode() - u'0');
    return int(negative ? 0u - result : result);
}

QString IniProfile::cleanText(const QString &rawValue)
{
    QString v = trimBlanks(rawValue).toString();
    if (v.size() >= 2) {
        const QChar first = v.front(), last = v.back();
        if ((first == u'"' || first == u'\'') && first == last)
            v = v.mid(1, v.size() - 2);
    }
    if (v.size() > kMaxTextLength)
        v.truncate(kMaxTextLength);
    return v;
}

int IniProfile::readInt(const QString &section, const QString &key, int defaultValue) const
{
    const QString *value = find(section, key);
    if (m_readLog)
        logRead(section, key, value, true, QString::number(defaultValue));
    return value ? parseInt(cleanText(*value)) : defaultValue;
}

QString IniProfile::readString(const QString &section, const QString &key,
                               const QString &defaultValue) const
{
    const QString *value = find(section, key);
    if (m_readLog)
        logRead(section, key, value, false, defaultValue);
    return cleanText(value ? *value : defaultValue);
}

int GetPrivateProfileInt(const QString &section, const QString &key, int defaultValue,
                         const QString &path)
{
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
        return classifyLine(codec.decode(QByteArrayView(bytes).sliced(l.begin, l.textEnd - l.begin)));
    };
    QByteArray eol = codec.encode(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines[0].end > lines[0].textEnd)
        eol = bytes.mid(lines[0].textEnd, lines[0].end - lines[0].textEnd);

    const QString wantedSection = trimBlanks(section).toString().toCaseFolded();
    const QString wantedKey = trimBlanks(key).toString().toCaseFolded();
    const QByteArray newLine = codec.encode(key + u'=' + value);

    qsizetype sectionLine = -1;
    for (qsizetype i = 0; i < lines.size() && sectionLine < 0; ++i) {
        const IniLine line = lineAt(i);
        if (line.kind == IniLine::Section && line.name == wantedSection)
            sectionLine = i;
    }
    if (sectionLine < 0) {
        if (value.isNull())
            return true;
        if (!lines.isEmpty() && lines.last().end == lines.last().textEnd)
            bytes += eol;
        bytes += codec.encode(u'[' + section + u']') + eol + newLine + eol;
        return WriteTextFileBytes(path, bytes);
    }

    qsizetype lastFilled = sectionLine;
    for (qsizetype i = sectionLine + 1; i < lines.size(); ++i) {
        const IniLine line = lineAt(i);
        if (line.kind == IniLine::Section)
            break;
        if (line.kind == IniLine::Blank)
            continue;
        lastFilled = i;
        if (line.name != wantedKey)
            continue;
        const ByteLine &l = lines[i];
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
    if (after.end == after.textEnd)
        bytes.insert(after.end, eol + newLine);
    else
        bytes.insert(after.end, newLine + eol);
    return WriteTextFileBytes(path, bytes);
}
