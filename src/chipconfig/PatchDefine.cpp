#include "PatchDefine.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

std::optional<boost::regex> compile(const QByteArray &pattern)
{
    if (IsRefusedDefinePattern(pattern))
        return std::nullopt;
    try {
        return boost::regex(pattern.constData(), pattern.constData() + pattern.size(),
                            boost::regex::perl);
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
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

bool ContainsDefine(const QByteArray &text, const QByteArray &pattern)
{
    const std::optional<boost::regex> re = compile(pattern);
    if (!re)
        return false;
    try {
        return boost::regex_search(text.constData(), text.constData() + text.size(), *re);
    } catch (const std::runtime_error &) {
        return false;
    }
}

bool ContainsDefine(const QByteArray &text, const QString &pattern)
{
    return ContainsDefine(text, DefinePatternBytes(pattern));
}

std::optional<QVector<int>> DefineMatchLines(const QByteArray &text, const QString &pattern)
{
    const std::optional<boost::regex> re = compile(DefinePatternBytes(pattern));
    if (!re)
        return std::nullopt;
    const char *const begin = text.constData();
    const char *const end = begin + text.size();
    QVector<int> lines;
    try {
        int line = 1;
        const char *counted = begin;
        for (boost::cregex_iterator it(begin, end, *re), last; it != last; ++it) {
            const char *at = (*it)[0].first;
            line += int(std::count(counted, at, '\n'));
            counted = at;
            lines.append(line);
        }
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
    return lines;
}

QByteArray PatchDefine(const QByteArray &text, const QByteArray &pattern, qint64 value)
{
    const std::optional<boost::regex> re = compile(pattern);
    if (!re)
        return text;
    const char *const begin = text.constData();
    const char *const end = begin + text.size();
    try {
        boost::cmatch first;
        if (!boost::regex_search(begin, end, first, *re))
            return text;
        QByteArray replacement;
        if (first.size() > 1 && first[1].matched) {
            // Only what lies inside the match: the rest would be written twice.
            const auto [from, to] = GroupInsideMatch(first[1].first, first[1].second, first[0].first, first[0].second);
            replacement = QByteArray(from, qsizetype(to - from));
        }
        replacement += QByteArray::number(value);

        // Built by hand rather than with regex_replace: a format string would read
        // "$" and "\" in the replacement as escapes and corrupt the header.
        QByteArray out;
        out.reserve(text.size() + 64);
        const char *copied = begin;
        for (boost::cregex_iterator it(begin, end, *re), last; it != last; ++it) {
            const boost::csub_match &whole = (*it)[0];
            out.append(copied, whole.first - copied);
            out.append(replacement);
            copied = whole.second;
        }
        out.append(copied, end - copied);
        return out;
    } catch (const std::runtime_error &) {
        // A search that gives up half-way leaves the header as it was.
        return text;
    }
}

QByteArray PatchDefine(const QByteArray &text, const QString &pattern, qint64 value)
{
    return PatchDefine(text, DefinePatternBytes(pattern), value);
}
