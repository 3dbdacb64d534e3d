#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include <linux/capability.h>

// Paths a user may pick that are no file to read whole: each is made at a
// given path, so a test can put it where a page looks (a template in Data) or
// hand it to a file dialog.
enum class HostileKind { NamedPipe, Folder, DevZero, OverBound, Unreadable, DanglingLink };

struct HostileCase
{
    HostileKind kind;
    const char *name;
    // A fragment of the reason UserFile gives for it.
    const char *reason;
};

// Every kind, with the reason each is refused for.
const QList<HostileCase> &HostileCases();

// Makes `path` into the kind: a named pipe, a folder, a link to /dev/zero, a
// sparse file one byte over 16 MiB, a file of `content` nobody may read (only
// unreadable while a WithoutFileOverride is alive) or a link to a missing file.
// False when it could not be made.
bool MakeHostile(HostileKind kind, const QString &path, const QByteArray &content = "x");

// For the scope, the calling thread (and the threads it starts) loses root's
// right to ignore file permissions, so a file without read permission is
// unreadable and a folder without write permission takes no new file, as for
// any user. ok() is false when the rights could not be changed.
class WithoutFileOverride
{
public:
    WithoutFileOverride();
    ~WithoutFileOverride();
    WithoutFileOverride(const WithoutFileOverride &) = delete;
    WithoutFileOverride &operator=(const WithoutFileOverride &) = delete;
    bool ok() const { return m_ok; }

private:
    __user_cap_data_struct m_saved[2] = {};
    bool m_ok = false;
};

// Runs `work` on a thread of its own that has lost root's right to ignore file
// permissions for good: from its effective and its permitted rights. Needed
// where the code asks access(2), which judges root by its permitted rights,
// whether a file may be written. False when the rights could not be dropped
// (work did not run).
bool RunWithoutFileOverride(const std::function<void()> &work);

// For a child process about to run a program (QProcess::setChildProcessModifier):
// removes the same rights from what any program it runs may hold.
void DropFileOverrideForChild();
