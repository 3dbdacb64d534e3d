#pragma once

#include "ChipDefinition.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ChipTable;
class IniProfile;

// What one chip definition may build in total. A file beyond it is garbage or
// hostile (255 words of 255 options of 255 choices are 16.6 million choices:
// 45 s and 750 MB at start-up) and is skipped.
constexpr int kMaxChipItems = 4096;
constexpr int kMaxChipChoices = 65536;

// Scans <programFolder>/Data for chip definition files ("<chip>.cfg", any case) and
// reads each into the table under its upper-case name. Returns true when at least
// one file was found. Only adds to the table. Skips what is not a regular file of at
// most 16 MiB (ReadUserFile), cannot be read, or is beyond the caps above (or the
// INI reader's), each with a line "<file>: skipped: <reason>" on stderr, also
// appended to `skipped` when given.
bool LoadChipDefinitions(const QString &programFolder, ChipTable &table,
                         QStringList *skipped = nullptr);
// The same for the running program's folder and the process-wide table.
bool LoadChipDefinitions(QStringList *skipped = nullptr);
// The window's message for the skipped chips: a line each (the first 20).
QString SkippedChipsMessage(const QStringList &skipped);
// The same for a Data folder given directly (kelvra-cli's --data).
bool LoadChipDefinitionsFrom(const QString &dataFolder, ChipTable &table, QStringList *skipped = nullptr);

// A chip definition file the scan found: the upper-case chip name and the file.
struct ChipDefinitionFile
{
    QString name;
    QString path;
};
// The chip definition files of a Data folder in the order the platform lists
// them; a later file with the same chip name replaces the earlier one's record.
QVector<ChipDefinitionFile> FindChipDefinitionFiles(const QString &dataFolder);
// The chip definition file's text as the loader reads it; false for what is not
// a regular file of at most 16 MiB (ReadUserFile) or cannot be read, with why.
bool ReadChipDefinitionText(const QString &path, QString *text, QString *reason = nullptr);

// Empty when the profile was read whole and stays within kMaxChipItems and
// kMaxChipChoices; otherwise what exceeds them, for a message. Builds nothing.
QString ChipDefinitionSizeProblem(const IniProfile &ini);

// Reads one chip definition from an already loaded profile (check the caps with
// ChipDefinitionSizeProblem first).
ChipDefinition ReadChipDefinition(const IniProfile &ini);
