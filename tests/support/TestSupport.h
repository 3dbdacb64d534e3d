#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// The source tree's bundled program folder (holds "Data").
QString BundledProgramFolder();
// Writes bytes to dir/relativePath, creating folders; returns the full path.
QString WriteFile(const QTemporaryDir &dir, const QString &relativePath, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);

// Processes events until the condition holds or the time is up; returns
// whether it holds. For waits inside gtest tests: QtTest's QTRY_ macros
// report to QtTest, which gtest never hears of (a timed-out QTRY ended the
// test early and quietly, as a pass).
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs);

// The test fails and ends when the condition does not come true in time.
#define ASSERT_SOON(condition, timeoutMs) \
    ASSERT_TRUE(WaitUntil([&] { return bool(condition); }, (timeoutMs))) << "not within " << (timeoutMs) << " ms: " #condition
#define ASSERT_SOON_EQ(actual, expected, timeoutMs) \
    do { \
        WaitUntil([&] { return (actual) == (expected); }, (timeoutMs)); \
        ASSERT_EQ(actual, expected) << "not within " << (timeoutMs) << " ms"; \
    } while (false)
