#pragma once

class QCoreApplication;

// Loads Qt's own Chinese translations, so that the standard buttons of message
// boxes and file dialogs read 确定, 取消 and so on like the rest of the program.
// Looks beside the executable ("translations") first, then in Qt's translation
// folder. Returns false when no catalogue was found; the buttons then stay in
// English and nothing else changes.
bool InstallQtTranslations(QCoreApplication &app);
