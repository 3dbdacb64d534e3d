/*
 * Parses a signed decimal int from at most the first 64 characters, skipping spaces, tabs and line
 * breaks first and stopping at the first non-digit; it returns nothing when there are no digits or
 * the value falls outside int.
 */
#include "ScanInteger.h"

#include <cstdint>

std::optional<int> ScanInteger(QStringView text)
{
    text = text.left(64);
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        value = value * 10 + (text[i].unicode() - u'0');
        // A value this large cannot come back into range; refusing it beats wrapping.
        if (value > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int(value);
}
