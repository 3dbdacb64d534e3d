#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The bench as the user left it (port, baud rate, supply, the views' layout,
// the journals' budget, the folders of the file dialogs), kept per user in the
// configuration folder and read back at the next start. Off until the program
// turns it on, so that pages made by tests start from the defaults unless a
// test asks otherwise.
//
// The file is read once (at the first look after the memory is turned on) and
// kept in memory; a change writes it once, with only the keys the program
// knows. A file over 64 KiB, or one that cannot be read, counts as damaged:
// the program starts with the defaults, says so once, and leaves the file as
// it is.
constexpr qint64 kMaxBenchSettingsBytes = 64 * 1024;

void SetBenchMemoryEnabled(bool enabled);
bool BenchMemoryEnabled();

// The value kept under `key`, or `fallback` when there is none (or the memory
// is off, or there is no configuration folder).
QVariant BenchValue(const QString &key, const QVariant &fallback = QVariant());
// Keeps `value` under `key` (a key the program knows); nothing when the memory
// is off. A settings file that cannot be written loses the value, never the
// program's work.
void SetBenchValue(const QString &key, const QVariant &value);
// Several values, with one write of the file when any changed.
void SetBenchValues(const QList<QPair<QString, QVariant>> &changes);

// Why the kept bench could not be read, the first time it is asked after
// the start; empty then and always after.
QString TakeBenchSettingsProblem();

// The settings file, for the manual and the tests: <config folder>/bench.ini.
QString BenchSettingsPath();
