/*
 * Program entry. It answers --version before anything graphical and refuses to start when no
 * display can be found. It then builds the QApplication, starts a simulated device on a
 * pseudo-terminal when --demo is given, and hands control to CKelvraApp::Run. The demo target is
 * owned by main, so it stays alive for the whole of Run, and the callback passed to Run prepares
 * the demo page only when that target exists.
 */
#include "CKelvraApp.h"
#include "DemoTarget.h"
#include "DeviceSimulator.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QGuiApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Without a display Qt aborts with a plugin dump; say plainly what to do instead.
bool displayAvailable()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // A platform plugin named explicitly (offscreen, for one) needs no X11 or Wayland display, so
    // a non-empty value is taken as enough.
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
#else
    // On other systems no check is made.
    return true;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    // Called before anything else, so it covers the whole run.
    IgnoreFileSizeLimitSignal();
    // Answered without a display, so scripts and package checks can ask.
    for (int i = 1; i < argc; ++i) {
        // Only an exact "--version" counts, at any position among the arguments.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kelvra %s\n"
                        "Copyright 2026 The Kelvra developers\n"
                        "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
                        "This is free software: you may change and share it. There is NO WARRANTY.\n"
                        "Built with Qt %s (LGPL-3.0), QCustomPlot (GPL-3.0-or-later), hidapi\n"
                        "(GPL-3.0, BSD-3-Clause or HIDAPI), Boost.Regex (BSL-1.0) and FFTW 3\n"
                        "(GPL-2.0-or-later).\n",
                        KELVRA_VERSION, qVersion());
            return 0;
        }
    }
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "kelvra: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Run it on a desktop session, or under a virtual display:\n"
                     "    xvfb-run -a make run\n");
        // Exit code 2 tells a missing display apart from the demo failure's code 1.
        return 2;
    }
    QApplication app(argc, argv);
    std::unique_ptr<DeviceSimulator> demoTarget;
    // Read only after QApplication is built, because QCoreApplication::arguments needs the
    // application object.
    if (QCoreApplication::arguments().contains(QStringLiteral("--demo"))) {
        demoTarget = StartDemoTarget();
        if (!demoTarget) {
            std::fprintf(stderr, "kelvra: --demo found no pseudo-terminal for the simulated target.\n");
            return 1;
        }
        std::printf("kelvra: the simulated target plays on %s\n", demoTarget->PortPath().c_str());
    }
    // Run calls the lambda with its dialog; demoTarget is captured by reference and lives until
    // main returns.
    return CKelvraApp::Run(app, [&](CKelvraDlg &dlg) {
        if (demoTarget)
            PrepareDemoPage(dlg, *demoTarget);
    });
}
