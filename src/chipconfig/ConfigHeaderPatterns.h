#pragma once

#include <QString>
#include <QStringView>

// The three families of define lines of a touch library config header. Group 1 is
// everything before the number, so the number alone can be read or replaced.
// The patterns are searched unanchored and "\s" also matches line breaks.

// "(define\s+EnTk<n>\s+)[0-9]": one digit, the enable state of channel n.
QString ChannelEnablePattern(int channel);
// "(define\s+TKLib_TK<n>_F_THRESHOLD\s+)[0-9]+": the threshold of channel n.
QString ChannelThresholdPattern(int channel);
// "(define\s+<SaveCfg>\s+)[0-9]+": an option's value. The name goes in unescaped,
// so a name with pattern syntax acts as pattern syntax.
QString OptionPattern(const QString &saveCfg);

// The define names inside the channel patterns: "EnTk<n>", "TKLib_TK<n>_F_THRESHOLD".
QString ChannelEnableName(int channel);
QString ChannelThresholdName(int channel);

// A SaveCfg longer than the format's 79 bytes is no define name; searching it as a
// pattern could hold the page for minutes, so it is skipped (nothing read or patched).
constexpr int kMaxSaveCfgBytes = 79;
bool IsUsableSaveCfg(const QString &saveCfg);

// True for a non-empty name of ASCII letters, digits and "_" only: its pattern has
// no regex syntax, so FindDefineDigits finds what the pattern would.
bool IsPlainDefineName(QStringView name);
