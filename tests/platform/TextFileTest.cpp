#include "platform/TextFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(TextFile, LineEndsOnReadAndWrite)
{
    EXPECT_EQ(ToLfLineEnds("a\r\nb\rc\n\r\n"), QByteArray("a\nb\rc\n\n"));
    EXPECT_EQ(ToCrLfLineEnds("a\nb\r\n"), QByteArray("a\r\nb\r\r\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath("t.h");
    ASSERT_TRUE(WriteTextFile(path, "#define A 1\n#define B 2\n"));
    EXPECT_EQ(ReadFile(path), QByteArray("#define A 1\r\n#define B 2\r\n"));
    QByteArray back;
    ASSERT_TRUE(ReadTextFile(path, &back));
    EXPECT_EQ(back, QByteArray("#define A 1\n#define B 2\n"));
    EXPECT_FALSE(ReadTextFile(dir.filePath("missing"), &back));
}
