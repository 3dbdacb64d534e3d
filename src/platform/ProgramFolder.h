#pragma once

#include <QString>

// The folder that holds the bundled "Data" folder and the manual: beside the
// executable in a build, share/kelvra beside bin/ in an installed program (for
// example /usr/share/kelvra). "LastSelChip.TXT" lies there when it can be
// written. Tests may point it elsewhere.
QString ProgramFolder();
void SetProgramFolderForTesting(const QString &folder);
