#pragma once

#include <QString>
#include <QStringList>

// Where "LastSelChip.TXT" is kept: the user's own copy in the configuration
// folder (platform/UserFolders.h), and, where that folder can be written, the
// copy beside the program as it always was. Reading prefers the user's copy,
// so users of one build each get their own chip back; then the copy an older
// version left in the user's data folder; then the one beside the program.
QString LastSelChipPathToRead(const QString &fileName);
// Every place the choice is written to, the user's copy first.
QStringList LastSelChipPathsToWrite(const QString &fileName);
