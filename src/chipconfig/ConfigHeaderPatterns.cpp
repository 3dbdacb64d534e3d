/*
 * Builds the regular-expression texts and define names for finding values in config headers, plus
 * checks on whether an option's SaveCfg may be searched.
 */
#include "ConfigHeaderPatterns.h"

#include "PatchDefine.h"

QString ChannelEnablePattern(int channel)
{
    // The \s+ after the name keeps channel 1's pattern from matching EnTk10, since a digit follows
    // the 1 there.
    return QStringLiteral("(define\\s+%1\\s+)[0-9]").arg(ChannelEnableName(channel));
}

QString ChannelThresholdPattern(int channel)
{
    return QStringLiteral("(define\\s+%1\\s+)[0-9]+").arg(ChannelThresholdName(channel));
}

QString OptionPattern(const QString &saveCfg)
{
    // Concatenated rather than arg(): a name holding "%1" must stay as written.
    return QStringLiteral("(define\\s+") + saveCfg + QStringLiteral("\\s+)[0-9]+");
}

QString ChannelEnableName(int channel)
{
    return QStringLiteral("EnTk%1").arg(channel);
}

QString ChannelThresholdName(int channel)
{
    return QStringLiteral("TKLib_TK%1_F_THRESHOLD").arg(channel);
}

bool IsUsableSaveCfg(const QString &saveCfg)
{
    // Counted in the bytes the header patcher searches with.
    return DefinePatternBytes(saveCfg).size() <= kMaxSaveCfgBytes;
}

bool IsPlainDefineName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // Only ASCII ranges are accepted; a non-ASCII letter fails even though QChar::isLetter
        // would pass it.
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
                           || u == u'_';
        if (!plain)
            return false;
    }
    return true;
}
