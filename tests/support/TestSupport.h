#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The source tree's bundled program folder (holds "Data").
QString BundledProgramFolder();
// Writes bytes to dir/relativePath, creating folders; returns the full path.
QString WriteFile(const QTemporaryDir &dir, const QString &relativePath, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);
