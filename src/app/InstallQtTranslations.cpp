/*
 * Tries the folder beside the executable, then Qt's own translation folder, and installs the first
 * "qt_zh_CN" catalogue that both loads and installs.
 */
#include "InstallQtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtTranslations(QCoreApplication &app)
{
    const QStringList folders = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    // "qt_zh_CN" gathers the modules' catalogues (qtbase among them).
    for (const QString &folder : folders) {
        // The translator is parented to the application, so one that installs lives as long as the
        // application does. One that fails is deleted at once instead of waiting for shutdown.
        auto *translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qt_zh_CN"), folder) && QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
    }
    // No folder held a catalogue that loaded and installed.
    return false;
}
