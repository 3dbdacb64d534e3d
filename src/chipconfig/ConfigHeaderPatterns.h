#pragma once

#include <QString>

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
