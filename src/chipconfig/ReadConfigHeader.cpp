#include "ReadConfigHeader.h"

#include "ConfigHeaderPatterns.h"
#include "FindDefineDigits.h"
#include "PatchDefine.h"
#include "platform/TextFile.h"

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
        bool failed = false; // pattern refused or search given up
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
        QVector<DefineMatch> matches;
        const std::wstring wide = pattern.toStdWString();
        if (SearchDefines(m_text, wide, &matches, &m_budget) != DefineSearchResult::Searched) {
            result.failed = true;
            return result;
        }
        if (matches.isEmpty())
            return result;
        const DefineMatch &m = matches.front();
        result.found = true;
        // The match with group 1 taken out: the digits.
        result.value = m_text.substr(size_t(m.begin), size_t(m.groupBegin - m.begin))
                       + m_text.substr(size_t(m.groupEnd), size_t(m.end - m.groupEnd));
        return result;
    }

private:
    std::wstring m_text;
    mutable DefineSearchBudget m_budget;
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

bool ReadConfigHeaderFile(const QString &path, QString *text, QString *reason)
{
    QByteArray bytes;
    if (!ReadTextFile(path, &bytes, reason))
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

HeaderValues ReadHeaderValues(const QString &text, const ChipDefinition &record)
{
    HeaderValues values;
    const HeaderSearch header(text);
    for (int n = 0; n < kChannelCount; ++n) {
        const HeaderSearch::Match enable = header.findDefine(ChannelEnableName(n), ChannelEnablePattern(n));
        if (enable.found)
            values.enable[size_t(n)] = int(leadingNumber(enable.value.substr(0, 1)));
        const HeaderSearch::Match threshold = header.findDefine(ChannelThresholdName(n), ChannelThresholdPattern(n));
        if (threshold.found)
            values.threshold[size_t(n)] = leadingNumber(threshold.value);
    }
    for (const ConfigWord &word : record.ConfigWords) {
        for (const ConfigItem &item : word.Items) {
            std::optional<double> value;
            if (IsUsableSaveCfg(item.SaveCfg)) {
                const HeaderSearch::Match m = header.findDefine(item.SaveCfg, OptionPattern(item.SaveCfg));
                if (m.found)
                    value = leadingNumber(m.value);
            }
            values.options.append(value);
        }
    }
    return values;
}
