#pragma once

#include <QString>

// The per-user folders: what the program keeps between runs goes here, never
// into the program's own folder, which an installed program cannot write.
// Created on first use; empty when it cannot be created. Tests point them at a
// temporary folder.

// Remembered state that is data rather than settings (the journal of runs,
// "LastSelChip.TXT" when the program folder is read-only), for example
// ~/.local/share/Kelvra on Linux.
QString UserDataFolder();
// Where QSettings keeps the remembered bench settings, for example ~/.config/Kelvra.
QString UserConfigFolder();

void SetUserFoldersForTesting(const QString &dataFolder, const QString &configFolder);
