#pragma once

#include "BoundedDefineSearch.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <algorithm>
#include <optional>
#include <utility>

// Config headers are patched as bytes, so text in any encoding around the define
// lines passes through untouched. Patterns are the ones of ConfigHeaderPatterns.h.
//
// A pattern that the regular-expression library rejects, a search that uses up
// its steps, or a pattern with syntax of its own whose match spans lines
// (BoundedDefineSearch.h) counts as "not found": nothing is patched. `budget`,
// when given, is shared by the searches of one header.

// Boost.Regex 1.74 never returns from compiling a possessive repeat followed by a
// comment and more ("\s++(?#x)\s+"), so a pattern holding a comment "(?#" is
// refused before it reaches the library, as if the library had rejected it.
bool IsRefusedDefinePattern(QByteArrayView pattern);
bool IsRefusedDefinePattern(QStringView pattern);

// The part [first, second) of a match's group 1 that lies inside the whole match:
// with "\K" in a name the group starts before the match. Empty when none does.
template <class It>
std::pair<It, It> GroupInsideMatch(It groupFirst, It groupSecond, It matchFirst, It matchSecond)
{
    const It from = std::max(groupFirst, matchFirst);
    const It to = std::max(from, std::min(groupSecond, matchSecond));
    return {from, to};
}

// The pattern in the header's byte encoding (the local 8-bit code page).
QByteArray DefinePatternBytes(const QString &pattern);

// True when the pattern matches somewhere in the text.
bool ContainsDefine(const QByteArray &text, const QByteArray &pattern, DefineSearchBudget *budget = nullptr);
bool ContainsDefine(const QByteArray &text, const QString &pattern, DefineSearchBudget *budget = nullptr);
// The line (from 1) on which each match of the pattern starts; nullopt when the
// pattern is refused or the search gives up, with why in `result`.
std::optional<QVector<int>> DefineMatchLines(const QByteArray &text, const QString &pattern,
                                             DefineSearchResult *result = nullptr,
                                             DefineSearchBudget *budget = nullptr);

// Replaces every match of the pattern by group 1 of the first match followed by
// the value in decimal, so every matching line takes the first line's spacing and
// only the number changes. The replacement is inserted literally. Everything
// between matches stays byte for byte, except that writing 0 into a malformed
// number such as "5x40" drops its tail rather than make the literal "0x40".
// No match returns the text unchanged.
QByteArray PatchDefine(const QByteArray &text, const QByteArray &pattern, qint64 value,
                       DefineSearchBudget *budget = nullptr);
QByteArray PatchDefine(const QByteArray &text, const QString &pattern, qint64 value,
                       DefineSearchBudget *budget = nullptr);
