#include "FindDefineDigits.h"

#include <boost/regex.hpp>

namespace {

// "\s" exactly as the header search's regex traits classify it.
class RegexBlank
{
public:
    RegexBlank() : m_class(m_traits.lookup_classname(kName, kName + 1))
    {
        for (wchar_t c = 0; c < 128; ++c)
            m_ascii[c] = m_traits.isctype(c, m_class);
    }
    bool operator()(wchar_t c) const
    {
        return c >= 0 && c < 128 ? m_ascii[c] : m_traits.isctype(c, m_class);
    }

private:
    bool m_ascii[128] = {}; // the traits' answers, asked once
    static constexpr wchar_t kName[] = L"s";
    boost::wregex::traits_type m_traits;
    boost::wregex::traits_type::char_class_type m_class;
};

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

} // namespace

std::optional<std::wstring_view> FindDefineDigits(std::wstring_view text, std::wstring_view name)
{
    static const RegexBlank isBlank;
    constexpr std::wstring_view define = L"define";
    const size_t n = text.size();
    for (size_t at = text.find(define); at != std::wstring_view::npos; at = text.find(define, at + 1)) {
        // Neither the name nor a digit is a blank, so each "\s+" takes every
        // blank there is: no other way for the pattern to match from here.
        size_t i = at + define.size();
        const size_t blanks1 = i;
        while (i < n && isBlank(text[i]))
            ++i;
        if (i == blanks1 || text.substr(i, name.size()) != name)
            continue;
        i += name.size();
        const size_t blanks2 = i;
        while (i < n && isBlank(text[i]))
            ++i;
        if (i == blanks2 || i == n || !isDigit(text[i]))
            continue;
        size_t end = i;
        while (end < n && isDigit(text[end]))
            ++end;
        return text.substr(i, end - i);
    }
    return std::nullopt;
}
