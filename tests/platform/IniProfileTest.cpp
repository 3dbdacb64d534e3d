#include "platform/IniProfile.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const char kProfile[] =
    "; a comment line\n"
    "[General]\n"
    "ChipID = 4660\n"
    "Negative=-12\n"
    "Lead= 42abc\n"
    "Junk=abc\n"
    "Plus=+7\n"
    "Big=4294967295\n"
    "Quoted = \"  spaced text  \"\n"
    "Single='x'\n"
    "HalfQuoted=\"open\n"
    "Blank=   \n"
    "Dup=first\n"
    "dup=second\n"
    "[general]\n"
    "Late=in the second General\n"
    "[Other]\r\n"
    "Name =\t 中文 名称 \t\r\n";

struct IntCase { const char *section; const char *key; int def; int expected; };
struct TextCase { const char *section; const char *key; const char *def; QString expected; };

} // namespace

TEST(IniProfile, IntegerReads)
{
    const IniProfile ini = IniProfile::fromText(QString::fromUtf8(kProfile));
    const IntCase cases[] = {
        {"General", "ChipID", 0, 4660},
        {"GENERAL", "chipid", 0, 4660},       // names match without case
        {"General", "Negative", 0, -12},
        {"General", "Lead", 0, 42},           // leading number only
        {"General", "Junk", 5, 0},            // no digits
        {"General", "Plus", 0, 7},
        {"General", "Big", 0, -1},            // wraps to 32 bits
        {"General", "Missing", 255, 255},     // default when the key is absent
        {"Nowhere", "ChipID", -3, -3},        // default when the section is absent
        {"General", "Late", 9, 9},            // only the first matching section counts
    };
    for (const IntCase &c : cases)
        EXPECT_EQ(ini.readInt(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
}

TEST(IniProfile, TextReads)
{
    const IniProfile ini = IniProfile::fromText(QString::fromUtf8(kProfile));
    const TextCase cases[] = {
        {"General", "Quoted", "", QStringLiteral("  spaced text  ")}, // one pair of quotes removed
        {"General", "Single", "", QStringLiteral("x")},
        {"General", "HalfQuoted", "", QStringLiteral("\"open")},
        {"General", "Blank", "d", QString()},
        {"General", "Dup", "", QStringLiteral("first")},              // first key wins
        {"Other", "NAME", "", QStringLiteral("中文 名称")},            // CR LF, tabs stripped
        {"Other", "Missing", "  fallback  ", QStringLiteral("fallback")},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
}

TEST(IniProfile, TextIsCutAt511Characters)
{
    const QString longValue(600, QChar(u'x'));
    const IniProfile ini = IniProfile::fromText("[S]\nK=" + longValue + "\n");
    EXPECT_EQ(ini.readString("S", "K"), QString(511, QChar(u'x')));
}

TEST(IniProfile, DecodesUtf16AndUtf8Files)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("[节]\r\n键=值\r\n");
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : text) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    const QString a = WriteFile(dir, "a.ini", utf16);
    const QString b = WriteFile(dir, "b.ini", "\xEF\xBB\xBF" + text.toUtf8());
    const QString c = WriteFile(dir, "c.ini", text.toUtf8());
    for (const QString &path : {a, b, c})
        EXPECT_EQ(GetPrivateProfileString("节", "键", "", path), QStringLiteral("值")) << path.toStdString();
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 17, dir.filePath("missing.ini")), 17);
}

TEST(IniProfile, WriterReplacesAppendsAndCreates)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "s.ini", "[SPConfig]\r\nBaud=9600\r\n\r\n[Keys]\r\nKey1=3\r\n");
    ASSERT_TRUE(WritePrivateProfileString("spconfig", "BAUD", "115200", path));
    ASSERT_TRUE(WritePrivateProfileString("SPConfig", "Power", "1", path));
    ASSERT_TRUE(WritePrivateProfileString("Key Count", "Count", "2", path));
    ASSERT_TRUE(WritePrivateProfileString("Keys", "Key1", QString(), path)); // removes

    EXPECT_EQ(ReadFile(path),
              QByteArray("[SPConfig]\r\nBAUD=115200\r\nPower=1\r\n\r\n[Keys]\r\n"
                         "[Key Count]\r\nCount=2\r\n"));
    EXPECT_EQ(GetPrivateProfileInt("SPConfig", "Baud", 0, path), 115200);

    const QString fresh = dir.filePath("new.ini");
    ASSERT_TRUE(WritePrivateProfileString("A", "B", "C", fresh));
    EXPECT_EQ(ReadFile(fresh), QByteArray("[A]\r\nB=C\r\n"));
    EXPECT_FALSE(WritePrivateProfileString("A", "B", "C", dir.filePath("no/such/dir/x.ini")));
}

TEST(IniProfile, WriterKeepsUtf16Files)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("u.ini");
    ASSERT_TRUE(WritePrivateProfileString("A", "B", "C", path));
    QByteArray utf16 = EncodeUtf16LeWithBom(QStringLiteral("[A]\r\nB=C\r\n"));
    WriteFile(dir, "u.ini", utf16);
    ASSERT_TRUE(WritePrivateProfileString("A", "键", "值", path));
    EXPECT_EQ(ReadFile(path), EncodeUtf16LeWithBom(QStringLiteral("[A]\r\nB=C\r\n键=值\r\n")));
}
