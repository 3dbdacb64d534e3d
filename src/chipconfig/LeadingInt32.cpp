/*
 * Parses a leading signed decimal number and saturates at the 32-bit limits instead of wrapping.
 */
#include "LeadingInt32.h"

#include <limits>

int32_t LeadingInt32(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Blanks are the space and the control characters from tab to carriage return.
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // limit is 2^31, the size of INT32_MIN. Clamping at each digit keeps value within int64 for
    // any number of digits: "-2147483648" reaches limit and returns INT32_MIN, while "2147483648"
    // returns INT32_MAX.
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit)
            value = limit;
    }
    if (negative)
        return value >= limit ? std::numeric_limits<int32_t>::min() : int32_t(-value);
    return value >= limit ? std::numeric_limits<int32_t>::max() : int32_t(value);
}
