/*
 * Entry point for widget tests: filters one offscreen-platform warning, picks the offscreen
 * platform unless one is set, then runs the cases through RunTests.
 */
#include "support/RunTests.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QtMessageHandler defaultHandler = nullptr;

// The offscreen platform warns about window features it lacks; that is noise here.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    // Installed before QApplication is built so that warnings raised during start-up are filtered
    // too. The previous handler receives all other messages.
    defaultHandler = qInstallMessageHandler(quietHandler);
    // A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RunTests();
}
