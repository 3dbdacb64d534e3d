// "LastSelChip.TXT" in the user's configuration folder, and beside the program
// while that folder can be written (not on a read-only file system, as an
// install); the user's copy is read first.

#include "chipconfig/LastSelChipPath.h"
#include "platform/ProgramFolder.h"
#include "platform/TextFile.h"
#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

TEST(LastSelChipPath, ReadOnlyProgramFolderKeepsTheChoiceInTheUserFolder)
{
    QTemporaryDir program, user, oldUser;
    SetUserFoldersForTesting(oldUser.path(), user.path());
    SetProgramFolderForTesting(program.path());
    const QString name = QStringLiteral("LastSelChip.TXT");

    // Nothing kept yet: the program's copy is the one to read.
    EXPECT_EQ(LastSelChipPathToRead(name), program.filePath(name));
    ASSERT_TRUE(WriteTextFile(oldUser.filePath(name), "QZK1000"));
    EXPECT_EQ(LastSelChipPathToRead(name), oldUser.filePath(name)) << "an older version's copy";
    // Writable: the user's copy, and beside the program as always.
    EXPECT_EQ(LastSelChipPathsToWrite(name), QStringList({user.filePath(name), program.filePath(name)}));
    for (const QString &path : LastSelChipPathsToWrite(name))
        ASSERT_TRUE(WriteTextFile(path, "QZK2316"));
    EXPECT_EQ(LastSelChipPathToRead(name), user.filePath(name));

    // Read-only (a read-only mount stops root too): the user's folder takes it,
    // and is read first from then on.
    const QByteArray where = QFile::encodeName(program.path());
    if (::mount(where.constData(), where.constData(), nullptr, MS_BIND, nullptr) != 0
        || ::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount2(where.constData(), MNT_DETACH);
        SetProgramFolderForTesting(QString());
        SetUserFoldersForTesting(QString(), QString());
        GTEST_SKIP() << "cannot mount read-only here";
    }
    EXPECT_EQ(LastSelChipPathsToWrite(name), QStringList{user.filePath(name)});
    for (const QString &path : LastSelChipPathsToWrite(name))
        EXPECT_TRUE(WriteTextFile(path, "QZK3432"));
    QByteArray back;
    EXPECT_TRUE(ReadTextFile(LastSelChipPathToRead(name), &back));
    EXPECT_EQ(back, QByteArray("QZK3432"));
    ::umount2(where.constData(), MNT_DETACH);
    SetProgramFolderForTesting(QString());
    SetUserFoldersForTesting(QString(), QString());
}
