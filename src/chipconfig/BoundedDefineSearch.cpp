/*
 * Runs Boost regex searches over narrow or wide text through an iterator that counts every move,
 * read and assignment. A pattern that backtracks heavily therefore throws out of the search once
 * the allowance from DefineSearchSteps is spent. The templated search first refuses comment groups
 * and tells the program's own plain define patterns apart from the rest. For the rest it consults
 * the shared DefineSearchBudget before searching. It then walks the matches, turning iterator
 * positions back into offsets and clipping group 1 with GroupInsideMatch. Plain patterns skip the
 * budget and the line check but still run under the step bound; the public overloads only choose
 * the char or wchar_t instance.
 */
#include "BoundedDefineSearch.h"

#include "PatchDefine.h"

#include <boost/regex.hpp>

#include <iterator>
#include <stdexcept>
#include <string>

namespace {

// Derives from std::runtime_error, so search must catch it before the generic runtime_error
// handler, or an exhausted search would not be charged to the budget.
struct StepsUsedUp : std::runtime_error
{
    StepsUsedUp() : std::runtime_error("search steps used up") {}
};

// A position in the text that charges one step to the search for every move,
// read and reset, and stops the search once none are left. The library takes
// any bidirectional iterator, and these are instantiated here, so the bound
// holds whatever its prebuilt instances were compiled with.
template <class Char>
class CountedPosition
{
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Char;
    using difference_type = std::ptrdiff_t;
    using pointer = const Char *;
    using reference = const Char &;

    CountedPosition() = default;
    CountedPosition(const Char *at, std::int64_t *steps) : m_at(at), m_steps(steps) {}
    CountedPosition(const CountedPosition &) = default;
    // Assignment is the reset that the class counts; copy construction stays free.
    CountedPosition &operator=(const CountedPosition &other)
    {
        charge();
        m_at = other.m_at;
        m_steps = other.m_steps;
        return *this;
    }

    reference operator*() const
    {
        charge();
        return *m_at;
    }
    CountedPosition &operator++()
    {
        charge();
        ++m_at;
        return *this;
    }
    CountedPosition operator++(int)
    {
        CountedPosition was = *this;
        ++*this;
        return was;
    }
    CountedPosition &operator--()
    {
        charge();
        --m_at;
        return *this;
    }
    CountedPosition operator--(int)
    {
        CountedPosition was = *this;
        --*this;
        return was;
    }
    // Comparison charges nothing and looks only at the pointer, so the end position reached by the
    // search compares equal whatever counter it carries.
    bool operator==(const CountedPosition &other) const { return m_at == other.m_at; }
    bool operator!=(const CountedPosition &other) const { return m_at != other.m_at; }

    const Char *at() const { return m_at; }

private:
    // A default-constructed position has no counter and never charges. All copies share one
    // counter through the pointer, so every copy draws on the same allowance. With 5 steps, the
    // sixth charge takes it to -1 and throws.
    void charge() const
    {
        if (m_steps && --*m_steps < 0)
            throw StepsUsedUp();
    }

    const Char *m_at = nullptr;
    std::int64_t *m_steps = nullptr;
};

// Builds its literal pieces character by character so one check serves both char and wchar_t.
// "(define\s+FOO_1\s+)[0-9]+" has the head, the first tail and the name FOO_1, so it is plain.
// "(define\s+(\w*)*\s+)[0-9]+" leaves "(\w*)*" as the name, which holds parentheses, so it is not.
template <class Char>
bool isPlainPattern(std::basic_string_view<Char> pattern)
{
    const auto view = [](const char *s) {
        std::basic_string<Char> out;
        for (; *s; ++s)
            out += Char(*s);
        return out;
    };
    const std::basic_string<Char> head = view("(define\\s+");
    // The program's own patterns around a plain name: the SaveCfg forms and the
    // key test's write-back (decimal or hexadecimal value).
    const std::basic_string<Char> tails[] = {view("\\s+)[0-9]+"), view("\\s+)[0-9]"),
                                             view("\\s+)(?:0[xX][0-9A-Fa-f]+|[0-9]+)")};
    if (pattern.substr(0, head.size()) != head)
        return false;
    for (const std::basic_string<Char> &tail : tails) {
        // The strict comparison demands at least one name character between head and tail.
        if (pattern.size() <= head.size() + tail.size()
            || pattern.substr(pattern.size() - tail.size()) != tail)
            continue;
        const auto name = pattern.substr(head.size(), pattern.size() - head.size() - tail.size());
        bool plain = true;
        // Only ASCII letters, digits and "_" may appear; any regex syntax in the name makes the
        // pattern count as one with syntax.
        for (Char c : name)
            plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
        if (plain)
            return true;
    }
    return false;
}

// A match that holds a line break or a second "define" takes in more than one
// define line.
template <class Char>
bool spansLines(std::basic_string_view<Char> match)
{
    for (Char c : match) {
        if (c == Char('\n') || c == Char('\r'))
            return true;
    }
    // The second search starts one past the first hit. "define A 1 define B" therefore counts as
    // spanning defines even without a line break.
    const Char define[] = {'d', 'e', 'f', 'i', 'n', 'e'};
    const std::basic_string_view<Char> word(define, 6);
    const size_t first = match.find(word);
    return first != std::basic_string_view<Char>::npos && match.find(word, first + 1) != std::basic_string_view<Char>::npos;
}

template <class Char>
bool holdsComment(std::basic_string_view<Char> pattern)
{
    const Char comment[] = {'(', '?', '#'};
    return pattern.find(std::basic_string_view<Char>(comment, 3)) != std::basic_string_view<Char>::npos;
}

template <class Char>
DefineSearchResult search(std::basic_string_view<Char> text, std::basic_string_view<Char> pattern,
                          QVector<DefineMatch> *matches, DefineSearchBudget *budget)
{
    // Cleared first, and filled only on success, so every result other than Searched leaves an
    // empty list.
    if (matches)
        matches->clear();
    // The library never finishes compiling a comment after a possessive repeat.
    if (holdsComment(pattern))
        return DefineSearchResult::Invalid;
    // Plain patterns ignore the budget, so the header's own define searches keep working after
    // patterns with syntax have spent it.
    const bool plain = isPlainPattern(pattern);
    if (!plain && budget && budget->Spent())
        return DefineSearchResult::TooComplex;

    boost::basic_regex<Char> re;
    try {
        // Boost's compile errors derive from std::runtime_error, so any pattern the library
        // rejects comes back as Invalid.
        re.assign(pattern.data(), pattern.data() + pattern.size(), boost::regex::perl);
    } catch (const std::runtime_error &) {
        return DefineSearchResult::Invalid;
    }

    using Position = CountedPosition<Char>;
    // One allowance for the whole iteration over all matches, not one per match. For a
    // 10,000-character header it is 8 × 10,000 + 100,000 = 180,000 steps.
    std::int64_t steps = DefineSearchSteps(text.size());
    const Char *const base = text.data();
    // Both ends point at the same counter, and positions copied from them by the iterator point at
    // it too.
    const Position begin(base, &steps), end(base + text.size(), &steps);
    QVector<DefineMatch> found;
    try {
        for (boost::regex_iterator<Position> it(begin, end, re), last; it != last; ++it) {
            const auto &whole = (*it)[0];
            const Char *from = whole.first.at(), *to = whole.second.at();
            // A single spanning match refuses the whole search, and the matches found before it
            // are dropped with the local list.
            if (!plain && spansLines(std::basic_string_view<Char>(from, size_t(to - from))))
                return DefineSearchResult::SpansLines;
            // With no group 1, the group is the empty range at the match's start.
            DefineMatch m{from - base, to - base, from - base, from - base};
            if (it->size() > 1 && (*it)[1].matched) {
                // The group's ends are turned into offsets only after GroupInsideMatch has related
                // them to the match.
                const auto [g1, g2] = GroupInsideMatch((*it)[1].first.at(), (*it)[1].second.at(), from, to);
                m.groupBegin = g1 - base;
                m.groupEnd = g2 - base;
            }
            found.append(m);
        }
    } catch (const StepsUsedUp &) {
        // Only searches of patterns with syntax count against the shared budget.
        if (budget && !plain)
            budget->NoteExhausted();
        return DefineSearchResult::TooComplex;
    } catch (const std::runtime_error &) {
        // The library's own limits (its state count, its stack).
        return DefineSearchResult::TooComplex;
    }
    // Published only once the iteration has finished without a refusal.
    if (matches)
        *matches = std::move(found);
    return DefineSearchResult::Searched;
}

} // namespace

std::int64_t DefineSearchSteps(qsizetype length)
{
    // The fixed part gives short texts room: an empty text gets 100,000 steps and a
    // 1,000-character one gets 108,000.
    return 8 * std::int64_t(length) + 100000;
}

bool IsPlainDefinePattern(std::string_view pattern)
{
    return isPlainPattern(pattern);
}

bool IsPlainDefinePattern(std::wstring_view pattern)
{
    return isPlainPattern(pattern);
}

DefineSearchResult SearchDefines(std::string_view text, std::string_view pattern, QVector<DefineMatch> *matches,
                                 DefineSearchBudget *budget)
{
    return search(text, pattern, matches, budget);
}

DefineSearchResult SearchDefines(std::wstring_view text, std::wstring_view pattern, QVector<DefineMatch> *matches,
                                 DefineSearchBudget *budget)
{
    return search(text, pattern, matches, budget);
}
