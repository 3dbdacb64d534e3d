#pragma once

#include "ChipDefinition.h"

#include <QString>

class ChipTable;
class IniProfile;

// Scans <programFolder>/Data for chip definition files ("<chip>.cfg", any case) and
// reads each into the table under its upper-case name. Returns true when at least
// one file was found. Only adds to the table.
bool LoadChipDefinitions(const QString &programFolder, ChipTable &table);
// The same for the running program's folder and the process-wide table.
bool LoadChipDefinitions();

// Reads one chip definition from an already loaded profile.
ChipDefinition ReadChipDefinition(const IniProfile &ini);
