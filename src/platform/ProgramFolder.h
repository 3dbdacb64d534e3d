#pragma once

#include <QString>

// The folder of the running executable; the bundled "Data" folder, the manual and
// "LastSelChip.TXT" lie there. Tests may point it elsewhere.
QString ProgramFolder();
void SetProgramFolderForTesting(const QString &folder);
