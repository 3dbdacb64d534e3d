#pragma once

#include <optional>
#include <string_view>

// The first "define", blanks, `name`, blanks and decimal digits in the text, found
// by plain scanning: for a plain name (IsPlainDefineName) the same match as a
// regex search of "(define\s+<name>\s+)[0-9]+" over the same text, where a blank
// is whatever "\s" of the regex library matches. Returns all the digits of that
// first match, or nothing. Linear in the text, whatever the text holds.
std::optional<std::wstring_view> FindDefineDigits(std::wstring_view text, std::wstring_view name);
