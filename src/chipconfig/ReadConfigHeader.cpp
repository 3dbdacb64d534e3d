#include "ReadConfigHeader.h"

#include "ConfigHeaderPatterns.h"
#include "FindDefineDigits.h"
#include "PatchDefine.h"
#include "platform/TextFile.h"

#include <boost/regex.hpp>

#include <limits>
#include <stdexcept>
#include <string>

namespace {

// The header text in the regex library's wide form, searched once per define.
class HeaderSearch
{
public:
    explicit HeaderSearch(const QString &text) : m_text(text.toStdWString()) {}

    struct Match
    {
        bool failed = false; // invalid pattern or complexity limit exceeded
        bool found = false;
        std::wstring value;  // the match with group 1 taken out: the digits
    };

    // The define `name` of a family whose pattern is `pattern`: scanned for
    // without the regex library when the name is plain, as a regex would take
    // seconds on a large header for every define.
    Match findDefine(const QString &name, const QString &pattern) const
    {
        if (!IsPlainDefineName(name))
            return find(pattern);
        Match result;
        if (const auto digits = FindDefineDigits(m_text, name.toStdWString())) {
            result.found = true;
            result.value = std::wstring(*digits);
        }
        return result;
    }

    Match find(const QString &pattern) const
    {
        Match result;
        if (IsRefusedDefinePattern(pattern)) {
            result.failed = true;
            return result;
        }
        try {
            const boost::wregex re(pattern.toStdWString(), boost::regex::perl);
            boost::wsmatch m;
            if (!boost::regex_search(m_text.cbegin(), m_text.cend(), m, re))
                return result;
            result.found = true;
            result.value = m.str(0);
            if (m.size() > 1 && m[1].matched) {
                const auto [from, to] = GroupInsideMatch(m[1].first, m[1].second, m[0].first, m[0].second);
                result.value.erase(std::wstring::size_type(from - m[0].first), std::wstring::size_type(to - from));
            }
        } catch (const std::runtime_error &) {
            result = Match{};
            result.failed = true;
        }
        return result;
    }

private:
    std::wstring m_text;
};

// The leading decimal digits as a number; none read as 0.
double leadingNumber(const std::wstring &text)
{
    double v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            break;
        v = v * 10 + double(c - L'0');
    }
    return v;
}

// Thresholds are 32-bit; a longer run of digits stops at the largest value.
int32_t leadingInt32(const std::wstring &text)
{
    const double v = leadingNumber(text);
    constexpr double max = std::numeric_limits<int32_t>::max();
    return v > max ? std::numeric_limits<int32_t>::max() : int32_t(v);
}

} // namespace

QString DecodeConfigHeader(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

bool ReadConfigHeaderFile(const QString &path, QString *text)
{
    QByteArray bytes;
    if (!ReadTextFile(path, &bytes))
        return false;
    *text = DecodeConfigHeader(bytes);
    return true;
}

void ReadConfigHeader(const QString &text, ChipDefinition &record)
{
    const HeaderSearch header(text);
    for (int n = 0; n < kChannelCount; ++n) {
        const HeaderSearch::Match enable = header.findDefine(ChannelEnableName(n), ChannelEnablePattern(n));
        if (enable.failed)
            continue;
        if (!enable.found) {
            record.ChannelAvailable[n] = 0;
            record.ChannelEnabled[n] = 0;
            continue;
        }
        record.ChannelAvailable[n] = 1;
        record.ChannelEnabled[n] = uint8_t(leadingNumber(enable.value.substr(0, 1)));
        const HeaderSearch::Match threshold =
            header.findDefine(ChannelThresholdName(n), ChannelThresholdPattern(n));
        if (threshold.found)
            record.ChannelThreshold[n] = leadingInt32(threshold.value);
    }
    for (ConfigWord &word : record.ConfigWords) {
        for (ConfigItem &item : word.Items) {
            if (!IsUsableSaveCfg(item.SaveCfg))
                continue;
            const HeaderSearch::Match value = header.findDefine(item.SaveCfg, OptionPattern(item.SaveCfg));
            if (value.found)
                item.CurrentValue = leadingNumber(value.value);
        }
    }
}
