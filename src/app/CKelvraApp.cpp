/*
 * Prepares the process and runs the main window. Profile names are set first, then Qt translations
 * and bench memory, and then the dialog runs modally, closed by termination signals.
 */
#include "CKelvraApp.h"

#include "CKelvraDlg.h"
#include "InstallQtTranslations.h"
#include "platform/BenchSettings.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QFileInfo>

const QString CKelvraApp::kRegistryKey = QStringLiteral("应用程序向导生成的本地应用程序");

void CKelvraApp::InitProfile()
{
    QCoreApplication::setOrganizationName(kRegistryKey);
    QCoreApplication::setApplicationName(
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

int CKelvraApp::Run(QApplication &app, const std::function<void(CKelvraDlg &)> &prepare)
{
    InitProfile();
    InstallQtTranslations(app);
    SetBenchMemoryEnabled(true);
    CKelvraDlg dlg;
    CloseOnTerminationSignals(&dlg, [&dlg] { dlg.close(); });
    // The prepare hook runs after the signal hook and before exec, so it can change the dialog
    // before it is shown.
    if (prepare)
        prepare(dlg);
    dlg.exec();
    return 0;
}
