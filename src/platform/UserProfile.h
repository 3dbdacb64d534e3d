#pragma once

#include <QString>

// The application profile: what the waveform charts remember (each chart's
// range and "自动量程", under "RawData", "BaseLine" and "Differ"), the tuning
// report's project fields ("TuningReport"), the charts' time axis
// ("TimeAxis") and the key test dialog's size,
// kept per user in <configuration folder>/kelvra.ini beside bench.ini.
//
// An older version kept it in the platform's settings under the organisation
// "应用程序向导生成的本地应用程序" (a file ~/.config/应用程序向导生成的本地应用程序/
// kelvra.conf, or the registry on Windows): while kelvra.ini does not exist,
// that is read once and carried over into it; the old place is left as it is.
constexpr qint64 kMaxUserProfileBytes = 64 * 1024;

// The value kept under "Section/Key", or `fallback`.
QString ProfileValue(const QString &key, const QString &fallback = QString());
bool ProfileContains(const QString &key);
// Keeps the value (the file is written when it changed). A profile that
// cannot be written loses the value, never the program's work.
void SetProfileValue(const QString &key, const QString &value);

QString UserProfilePath();
// The older place's settings file on systems that keep it as a file (empty
// on Windows, where it is the registry).
QString OldProfilePath();
// Read afresh at the next look (tests that change the file behind its back).
void ForgetUserProfile();
