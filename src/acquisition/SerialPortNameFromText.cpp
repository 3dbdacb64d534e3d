#include "SerialPortNameFromText.h"

#include "NetworkAddress.h"

#include "PortItemText.h"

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
    // An item of the list carries the port's description after the name.
    const qsizetype about = comboText.indexOf(QString::fromUtf16(kPortItemSeparator));
    const QString text = about >= 0 ? comboText.left(about) : comboText;
    // A network link is taken as typed on every system ("tcp://..." is no COM port).
    if (naming == PortNaming::DevicePath || IsNetworkLinkText(text))
        return text.trimmed();
    const int64_t number = LeadingDecimal(text.mid(3));
    if (number < 1 || number > 1024)
        return QString();
    return QStringLiteral("COM%1").arg(number);
}

int32_t BaudRateFromText(const QString &comboText)
{
    // A typo such as a letter O for a zero must not pass as a shorter rate.
    const QString text = comboText.trimmed();
    if (text.isEmpty())
        return 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    const int64_t value = LeadingDecimal(text);
    return value > 0 && value <= std::numeric_limits<int32_t>::max() ? int32_t(value) : 0;
}
