#pragma once

#include <QString>

// The per-user folders, the one place that says where remembered state lives:
// what the program keeps between runs goes here, never into the program's own
// folder, which an installed program cannot write and every user of a build
// shares. Created on first use; empty when it cannot be created. Tests point
// them at a temporary folder.

// Every remembered setting: bench.ini (the bench), kelvra.ini (the charts'
// profile) and "LastSelChip.TXT" (the last chip), for example ~/.config/Kelvra
// on Linux, %LOCALAPPDATA%/Kelvra on Windows.
QString UserConfigFolder();
// What is data rather than settings: the journal of runs ("runs"), for example
// ~/.local/share/Kelvra on Linux. An older version kept "LastSelChip.TXT"
// here; it is still read when the configuration folder has none.
QString UserDataFolder();

void SetUserFoldersForTesting(const QString &dataFolder, const QString &configFolder);
