#include "PatchDefine.h"

#include <algorithm>

namespace {

std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

bool isIdentifierByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

bool IsRefusedDefinePattern(QByteArrayView pattern)
{
    return pattern.contains(QByteArrayView("(?#"));
}

bool IsRefusedDefinePattern(QStringView pattern)
{
    return pattern.contains(QStringView(u"(?#"));
}

QByteArray DefinePatternBytes(const QString &pattern)
{
    return pattern.toLocal8Bit();
}

bool ContainsDefine(const QByteArray &text, const QByteArray &pattern, DefineSearchBudget *budget)
{
    QVector<DefineMatch> matches;
    return SearchDefines(view(text), view(pattern), &matches, budget) == DefineSearchResult::Searched
           && !matches.isEmpty();
}

bool ContainsDefine(const QByteArray &text, const QString &pattern, DefineSearchBudget *budget)
{
    return ContainsDefine(text, DefinePatternBytes(pattern), budget);
}

std::optional<QVector<int>> DefineMatchLines(const QByteArray &text, const QString &pattern,
                                             DefineSearchResult *result, DefineSearchBudget *budget)
{
    QVector<DefineMatch> matches;
    const DefineSearchResult searched = SearchDefines(view(text), view(DefinePatternBytes(pattern)), &matches, budget);
    if (result)
        *result = searched;
    if (searched != DefineSearchResult::Searched)
        return std::nullopt;
    QVector<int> lines;
    int line = 1;
    qsizetype counted = 0;
    for (const DefineMatch &m : matches) {
        line += int(std::count(text.constData() + counted, text.constData() + m.begin, '\n'));
        counted = m.begin;
        lines.append(line);
    }
    return lines;
}

QByteArray PatchDefine(const QByteArray &text, const QByteArray &pattern, qint64 value, DefineSearchBudget *budget)
{
    QVector<DefineMatch> matches;
    if (SearchDefines(view(text), view(pattern), &matches, budget) != DefineSearchResult::Searched
        || matches.isEmpty())
        return text;
    // Group 1 of the first match, only what lies inside the match: the rest
    // would be written twice.
    const DefineMatch &first = matches.front();
    const QByteArray replacement = text.mid(first.groupBegin, first.groupEnd - first.groupBegin) + QByteArray::number(value);

    // Built by hand rather than with a format string, which would read "$" and
    // "\" in the replacement as escapes and corrupt the header.
    QByteArray out;
    out.reserve(text.size() + 64);
    qsizetype copied = 0;
    for (const DefineMatch &m : matches) {
        out.append(text.constData() + copied, m.begin - copied);
        out.append(replacement);
        copied = m.end;
        // A malformed number such as "5x40" keeps its tail; after a 0 the tail
        // would turn into a hexadecimal (or binary) literal of another value, so
        // the tail goes and the define reads the 0 that was written.
        if (value == 0 && copied < text.size()) {
            const char next = text[copied];
            if (next == 'x' || next == 'X' || next == 'b' || next == 'B') {
                while (copied < text.size() && isIdentifierByte(text[copied]))
                    ++copied;
            }
        }
    }
    out.append(text.constData() + copied, text.size() - copied);
    return out;
}

QByteArray PatchDefine(const QByteArray &text, const QString &pattern, qint64 value, DefineSearchBudget *budget)
{
    return PatchDefine(text, DefinePatternBytes(pattern), value, budget);
}
