// "LastSelChip.TXT" beside the program while that folder can be written, in the
// user's data folder once it cannot (a read-only file system, as an install).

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
    QTemporaryDir program, user;
    SetUserFoldersForTesting(user.path(), user.path());
    SetProgramFolderForTesting(program.path());
    const QString name = QStringLiteral("LastSelChip.TXT");

    // Writable: beside the program, as always.
    EXPECT_EQ(LastSelChipPathToWrite(name), program.filePath(name));
    ASSERT_TRUE(WriteTextFile(LastSelChipPathToWrite(name), "QZK2316"));
    EXPECT_EQ(LastSelChipPathToRead(name), program.filePath(name));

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
    EXPECT_EQ(LastSelChipPathToWrite(name), QDir(user.path()).filePath(name));
    EXPECT_TRUE(WriteTextFile(LastSelChipPathToWrite(name), "QZK3432"));
    QByteArray back;
    EXPECT_TRUE(ReadTextFile(LastSelChipPathToRead(name), &back));
    EXPECT_EQ(back, QByteArray("QZK3432"));
    ::umount2(where.constData(), MNT_DETACH);
    SetProgramFolderForTesting(QString());
    SetUserFoldersForTesting(QString(), QString());
}
