#pragma once

#include <QVector>

#include <cstdint>
#include <string_view>

// Regex searches of config headers with a bound on their work. The patterns come
// from chip definitions (the SaveCfg names), which anyone can write; a short
// pattern with nested repeats ("(\w*\s*)*Q") makes the regex library backtrack
// for minutes before it gives up. Every search here counts its steps (each move,
// read and reset of a position in the text) and stops once it has spent a few
// times what a plain define search of the same text needs.

// One match, as offsets into the searched text. The group is group 1 clipped to
// the match (empty when the pattern has none or it lies outside).
struct DefineMatch
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype groupBegin = 0;
    qsizetype groupEnd = 0;
};

enum class DefineSearchResult {
    Searched,   // the matches were found (possibly none)
    Invalid,    // the library rejects the pattern, or it holds a comment "(?#"
    TooComplex, // the search used up its steps
    SpansLines, // a SaveCfg with pattern syntax matched across lines or defines
};

// Shared by the searches of one header (reading it, exporting into it, checking
// it): after a few searches that used up their steps, every further search of
// a pattern with syntax is refused at once, so a chip full of such patterns
// costs a bounded time however many options it has.
class DefineSearchBudget
{
public:
    static constexpr int kMaxExhaustedSearches = 4;
    bool Spent() const { return m_exhausted >= kMaxExhaustedSearches; }
    void NoteExhausted() { ++m_exhausted; }

private:
    int m_exhausted = 0;
};

// Steps one search may take over a text of `length` characters: a plain define
// search takes about three per character.
std::int64_t DefineSearchSteps(qsizetype length);

// True for the patterns of ConfigHeaderPatterns.h around a plain define name
// (letters, digits, "_"): they have no syntax of their own.
bool IsPlainDefinePattern(std::string_view pattern);
bool IsPlainDefinePattern(std::wstring_view pattern);

// Finds every match of the pattern (Perl syntax) in the text, in order. A pattern with syntax of its own (not IsPlainDefinePattern) whose match holds
// a line break or more than one "define" is refused as SpansLines, since
// patching it would replace the lines between. `budget` may be null.
DefineSearchResult SearchDefines(std::string_view text, std::string_view pattern, QVector<DefineMatch> *matches,
                                 DefineSearchBudget *budget = nullptr);
DefineSearchResult SearchDefines(std::wstring_view text, std::wstring_view pattern, QVector<DefineMatch> *matches,
                                 DefineSearchBudget *budget = nullptr);
