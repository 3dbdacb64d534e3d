#pragma once

#include <QString>

class QApplication;

// The application object: prepares the process and runs the main window modally.
class CKelvraApp
{
public:
    // The profile key under which the application's settings live.
    static const QString kRegistryKey;

    // Sets the profile key and the application name (the executable's base name).
    static void InitProfile();
    // Runs the main window; returns the process exit code.
    static int Run(QApplication &app);
};
