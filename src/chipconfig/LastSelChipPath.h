#pragma once

#include <QString>

// Where "LastSelChip.TXT" is kept: in the program folder, as it always was,
// unless that folder cannot be written (an installed program), then in the
// user's data folder. Reading prefers the user's copy, which is the newer one
// once the program folder turned read-only.
QString LastSelChipPathToRead(const QString &fileName);
QString LastSelChipPathToWrite(const QString &fileName);
