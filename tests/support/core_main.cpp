/*
 * Entry point for tests without widgets: a QCoreApplication, standard paths in test mode, then
 * RunTests.
 */
#include "support/RunTests.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RunTests();
}
