#include "IniProfile.h"

#include "TextFile.h"

#include <QFile>
#include <QStringDecoder>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

// Splits decoded text into lines, accepting LF, CR LF and lone CR.
QStringList splitLines(const QString &text)
{
    QStringList lines;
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

} // namespace

QString DecodeProfileText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLocal8Bit(bytes);
}

IniProfile IniProfile::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromText(DecodeProfileText(file.readAll()));
}

IniProfile IniProfile::fromText(const QString &text)
{
    IniProfile profile;
    Section *current = nullptr;
    QString currentName;
    int lineNumber = 0;
    for (const QString &rawLine : splitLines(text)) {
        ++lineNumber;
        const QString line = trimBlanks(rawLine);
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QString written = trimBlanks(QStringView(line).mid(1, close < 0 ? -1 : close - 1));
            const QString name = written.toCaseFolded();
            // A repeated section is ignored: the first one wins.
            if (profile.m_sections.contains(name)) {
                profile.m_duplicates.append(
                    {written, QString(), lineNumber, profile.m_sections.value(name).line});
                current = nullptr;
            } else {
                current = &profile.m_sections[name];
                current->line = lineNumber;
                currentName = written;
            }
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        const QString writtenKey = eq < 0 ? line : trimBlanks(QStringView(line).left(eq));
        const QString key = writtenKey.toCaseFolded();
        if (current->values.contains(key)) {
            // A repeated comment line is no repeated key.
            if (!line.startsWith(u';'))
                profile.m_duplicates.append({currentName, writtenKey, lineNumber, current->lines.value(key)});
            continue;
        }
        current->values.insert(key, eq < 0 ? QString() : line.mid(eq + 1));
        current->lines.insert(key, lineNumber);
    }
    return profile;
}

bool IniProfile::hasSection(const QString &section) const
{
    return m_sections.contains(section.toCaseFolded());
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
    QString v = trimBlanks(rawValue);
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

bool WritePrivateProfileString(const QString &section, const QString &key,
                               const QString &value, const QString &path)
{
    QByteArray bytes;
    {
        QFile in(path);
        if (in.exists()) {
            if (!in.open(QIODevice::ReadOnly))
                return false;
            bytes = in.readAll();
        }
    }
    const bool utf16 = bytes.startsWith("\xFF\xFE");
    QStringList lines = splitLines(DecodeProfileText(bytes));

    auto sectionName = [](const QString &line) -> QString {
        const QString t = trimBlanks(line);
        if (!t.startsWith(u'['))
            return QString();
        const qsizetype close = t.indexOf(u']');
        return trimBlanks(QStringView(t).mid(1, close < 0 ? -1 : close - 1));
    };
    auto isSection = [](const QString &line) { return trimBlanks(line).startsWith(u'['); };

    qsizetype sectionLine = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isSection(lines[i]) && sectionName(lines[i]).compare(section, Qt::CaseInsensitive) == 0) {
            sectionLine = i;
            break;
        }
    }
    const QString newLine = key + u'=' + value;
    if (sectionLine < 0) {
        if (!value.isNull()) {
            lines.append(u'[' + section + u']');
            lines.append(newLine);
        }
    } else {
        qsizetype end = sectionLine + 1;
        while (end < lines.size() && !isSection(lines[end]))
            ++end;
        qsizetype found = -1;
        for (qsizetype i = sectionLine + 1; i < end; ++i) {
            const qsizetype eq = lines[i].indexOf(u'=');
            const QString k = trimBlanks(eq < 0 ? QStringView(lines[i]) : QStringView(lines[i]).left(eq));
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            if (value.isNull())
                lines.removeAt(found);
            else
                lines[found] = newLine;
        } else if (!value.isNull()) {
            // after the section's last non-empty line
            qsizetype at = end;
            while (at > sectionLine + 1 && trimBlanks(lines[at - 1]).isEmpty())
                --at;
            lines.insert(at, newLine);
        }
    }

    QString text = lines.join(u"\r\n");
    text.append(u"\r\n");
    const QByteArray out = utf16 ? EncodeUtf16LeWithBom(text) : text.toUtf8();
    return WriteTextFileBytes(path, out);
}
