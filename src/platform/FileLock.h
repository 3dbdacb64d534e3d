#pragma once

#include <QString>

#include <functional>

class QFile;

// Advisory locks between the writer of a file and anyone who would delete it,
// in this process or another: the writer holds the lock on its open file as
// long as it writes, and a deletion goes ahead only while it can take the lock
// itself. The lock belongs to the open file, not the process, so two windows
// of one program keep off each other as two programs do; it ends with the
// writer's file, also when the writer dies.

// Takes the writer's lock on an open file; false when another holds it.
bool LockOpenFile(QFile &file);

// Removes the file at `path` only when nobody holds its lock and `check`
// (given the file, opened for reading while the lock is held) returns no
// refusal. On failure says why: the refusal, that the file is being written,
// or the system's reason.
bool RemoveUnlockedFile(const QString &path, const std::function<QString(QFile &)> &check, QString *reason);

// The refusal RemoveUnlockedFile gives for a locked file.
QString LockedFileRefusal();
