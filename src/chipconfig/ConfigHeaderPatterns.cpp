#include "ConfigHeaderPatterns.h"

QString ChannelEnablePattern(int channel)
{
    return QStringLiteral("(define\\s+EnTk%1\\s+)[0-9]").arg(channel);
}

QString ChannelThresholdPattern(int channel)
{
    return QStringLiteral("(define\\s+TKLib_TK%1_F_THRESHOLD\\s+)[0-9]+").arg(channel);
}

QString OptionPattern(const QString &saveCfg)
{
    // Concatenated rather than arg(): a name holding "%1" must stay as written.
    return QStringLiteral("(define\\s+") + saveCfg + QStringLiteral("\\s+)[0-9]+");
}
