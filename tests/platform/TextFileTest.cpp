/*
 * Tests the line-end conversions and the text file read and write that apply them. Also tests
 * ReadSmallFile, which takes only regular files up to kMaxReadFileBytes and also guards the
 * profile functions.
 */
#include "platform/IniProfile.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(TextFile, LineEndsOnReadAndWrite)
{
    // CRLF becomes LF and a lone CR stays. Going back, every LF gains a CR, even one that already
    // follows a CR.
    EXPECT_EQ(ToLfLineEnds("a\r\nb\rc\n\r\n"), QByteArray("a\nb\rc\n\n"));
    EXPECT_EQ(ToCrLfLineEnds("a\nb\r\n"), QByteArray("a\r\nb\r\r\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath("t.h");
    ASSERT_TRUE(WriteTextFile(path, "#define A 1\n#define B 2\n"));
    // Written with CRLF on disk, read back with LF.
    EXPECT_EQ(ReadFile(path), QByteArray("#define A 1\r\n#define B 2\r\n"));
    QByteArray back;
    ASSERT_TRUE(ReadTextFile(path, &back));
    EXPECT_EQ(back, QByteArray("#define A 1\n#define B 2\n"));
    EXPECT_FALSE(ReadTextFile(dir.filePath("missing"), &back));
}

TEST(TextFile, ReadsOnlySmallRegularFiles)
{
    QTemporaryDir dir;
    const QString small = WriteFile(dir, "small.ini", "[A]\r\nB=1\r\n");
    const QString atCap = WriteFile(dir, "at-cap.ini", "");
    const QString overCap = WriteFile(dir, "over-cap.ini", "");
    ASSERT_TRUE(QFile::resize(atCap, kMaxReadFileBytes));
    ASSERT_TRUE(QFile::resize(overCap, kMaxReadFileBytes + 1));
    const QString fifo = dir.filePath("fifo.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.h");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString folder = dir.filePath("folder.ini");
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case { QString path; bool readable; qsizetype size; };
    // The cap is inclusive, and a refused path leaves bytes empty. A pipe, a link to /dev/zero and
    // a folder are refused before any read.
    const Case cases[] = {
        {small, true, 10},
        {atCap, true, kMaxReadFileBytes},
        {overCap, false, 0},
        {fifo, false, 0},   // opening it would wait for a writer forever
        {zero, false, 0},   // would never end
        {folder, false, 0},
        {dir.filePath("missing.ini"), false, 0},
    };
    for (const Case &c : cases) {
        QByteArray bytes;
        EXPECT_EQ(ReadSmallFile(c.path, &bytes), c.readable) << c.path.toStdString();
        EXPECT_EQ(bytes.size(), c.size) << c.path.toStdString();
    }

    // The profile functions go through the same door: nothing read, nothing written.
    EXPECT_EQ(GetPrivateProfileInt("A", "B", 7, overCap), 7);
    EXPECT_FALSE(WritePrivateProfileString("A", "B", "2", fifo));
    EXPECT_FALSE(WritePrivateProfileString("A", "B", "2", overCap));
    // The refused write leaves the over-cap file at its size.
    EXPECT_EQ(QFileInfo(overCap).size(), kMaxReadFileBytes + 1);
}
