#pragma once

#include <QString>

#include <functional>

class CKelvraDlg;
class QApplication;

// The application object: prepares the process and runs the main window modally.
class CKelvraApp
{
public:
    // The profile key under which the application's settings live.
    static const QString kRegistryKey;

    // Sets the profile key and the application name (the executable's base name).
    static void InitProfile();
    // Runs the main window; returns the process exit code. `prepare`, when
    // given, sees the window before it is shown.
    static int Run(QApplication &app, const std::function<void(CKelvraDlg &)> &prepare = {});
};
