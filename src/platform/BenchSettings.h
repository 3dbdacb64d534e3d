#pragma once

#include <QString>
#include <QVariant>

// The bench as the user left it (port, baud rate, supply, the views' layout,
// the folders of the file dialogs), kept per user in the configuration folder
// and read back at the next start. Off until the program turns it on, so that
// pages made by tests start from the defaults unless a test asks otherwise.

void SetBenchMemoryEnabled(bool enabled);
bool BenchMemoryEnabled();

// The value kept under `key`, or `fallback` when there is none (or the memory
// is off, or there is no configuration folder).
QVariant BenchValue(const QString &key, const QVariant &fallback = QVariant());
// Keeps `value` under `key`; nothing when the memory is off. A settings file
// that cannot be written loses the value, never the program's work.
void SetBenchValue(const QString &key, const QVariant &value);

// The settings file, for the manual and the tests: <config folder>/bench.ini.
QString BenchSettingsPath();
