#pragma once

#include "ChipDefinition.h"

#include <QString>
#include <QVector>

class ChipTable;
class IniProfile;

// Scans <programFolder>/Data for chip definition files ("<chip>.cfg", any case) and
// reads each into the table under its upper-case name. Returns true when at least
// one file was found. Only adds to the table.
bool LoadChipDefinitions(const QString &programFolder, ChipTable &table);
// The same for the running program's folder and the process-wide table.
bool LoadChipDefinitions();
// The same for a Data folder given directly (kelvra-cli's --data).
bool LoadChipDefinitionsFrom(const QString &dataFolder, ChipTable &table);

// A chip definition file the scan found: the upper-case chip name and the file.
struct ChipDefinitionFile
{
    QString name;
    QString path;
};
// The chip definition files of a Data folder in the order the platform lists
// them; a later file with the same chip name replaces the earlier one's record.
QVector<ChipDefinitionFile> FindChipDefinitionFiles(const QString &dataFolder);
// The chip definition file's text as the loader reads it (at most its first 16 MiB).
bool ReadChipDefinitionText(const QString &path, QString *text);

// Reads one chip definition from an already loaded profile.
ChipDefinition ReadChipDefinition(const IniProfile &ini);
