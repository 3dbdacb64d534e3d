#include "SerialPortNameFromText.h"

#include <limits>

namespace {

// Leading white space, an optional sign, decimal digits; 0 without digits.
int64_t LeadingDecimal(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int64_t value = 0;
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9') {
        if (value < (int64_t(1) << 40))
            value = value * 10 + (text.at(i).unicode() - u'0');
        ++i;
    }
    return negative ? -value : value;
}

} // namespace

QString SerialPortNameFromText(const QString &comboText, PortNaming naming)
{
    if (naming == PortNaming::DevicePath)
        return comboText.trimmed();
    const int64_t number = LeadingDecimal(comboText.mid(3));
    if (number < 1 || number > 1024)
        return QString();
    return QStringLiteral("COM%1").arg(number);
}

int32_t BaudRateFromText(const QString &comboText)
{
    const int64_t value = LeadingDecimal(comboText);
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return 0;
    return int32_t(value);
}
