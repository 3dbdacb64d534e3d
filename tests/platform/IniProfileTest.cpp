/*
 * Tests the INI reader and writer. IniProfile parses text into sections and keys whose names match
 * without case; the first section and the first key of a name win. Text past the section or key
 * bound is refused whole. The profile functions read files decoded from UTF-16 or UTF-8. The
 * writer changes only the line it sets, keeps the file's encoding, other bytes and line ends, and
 * refuses entries that would not read back as the same entry.
 */
#include "platform/IniProfile.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One profile for the read tests: leading numbers, a value past 32 bits, quoted and blank values,
// a key repeated in another case, a second [general] whose keys are not read, and a section with
// CRLF ends and tabs around its value.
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
    // readInt takes the leading signed number, so Junk gives 0 rather than its default. 4294967295
    // is kept in 32 bits and comes back as -1.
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
    // A value that is present but blank comes back empty, not as the default; the default itself
    // is trimmed of spaces.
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
    // A UTF-16LE byte order mark, then each code unit written low byte first.
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : text) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    const QString a = WriteFile(dir, "a.ini", utf16);
    // The same text as UTF-8 with a BOM and without one; all three files must give the same value.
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
    // Section and key are found without case, and the key is rewritten as given (BAUD). Power goes
    // after the section's last key, before its blank line. The new section goes at the end. An
    // empty value removes Key1 and leaves [Keys] empty.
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
    // A new file is created with CRLF ends; one in a folder that does not exist is refused.
    EXPECT_EQ(ReadFile(fresh), QByteArray("[A]\r\nB=C\r\n"));
    EXPECT_FALSE(WritePrivateProfileString("A", "B", "C", dir.filePath("no/such/dir/x.ini")));
}

TEST(IniProfile, WriterKeepsUtf16Files)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("u.ini");
    // The first write only creates the path. The file is then replaced with UTF-16LE text, and the
    // second write must keep that encoding.
    ASSERT_TRUE(WritePrivateProfileString("A", "B", "C", path));
    QByteArray utf16 = EncodeUtf16LeWithBom(QStringLiteral("[A]\r\nB=C\r\n"));
    WriteFile(dir, "u.ini", utf16);
    ASSERT_TRUE(WritePrivateProfileString("A", "键", "值", path));
    EXPECT_EQ(ReadFile(path), EncodeUtf16LeWithBom(QStringLiteral("[A]\r\nB=C\r\n键=值\r\n")));
}

TEST(IniProfile, WriterChangesOnlyItsLine)
{
    struct Case
    {
        const char *name;
        QByteArray before;
        const char *section, *key;
        QString value;
        QByteArray after;
    };
    // "中文" in GBK: not UTF-8, so a writer that re-encodes the file destroys it.
    const QByteArray gbk("\xD6\xD0\xCE\xC4");
    // A new line takes the line end the file already uses. When the file does not end with a line
    // end, one is added before the new key and the file still ends without one. A replaced line is
    // written as key=value with the key as given, dropping its old spacing; other lines keep
    // theirs.
    const Case cases[] = {
        {"GBK line kept", "[SPConfig]\r\nName=" + gbk + "\r\nBaud=9600\r\n", "SPConfig", "Baud", "115200",
         "[SPConfig]\r\nName=" + gbk + "\r\nBaud=115200\r\n"},
        {"GBK, key added", "[A]\r\nX=" + gbk + "\r\n\r\n[B]\r\n", "a", "Y", "1",
         "[A]\r\nX=" + gbk + "\r\nY=1\r\n\r\n[B]\r\n"},
        {"LF line ends kept", "[A]\nX=1\n", "A", "Y", "2", "[A]\nX=1\nY=2\n"},
        {"no line end at the end", "[A]\r\nX=1", "A", "Y", "2", "[A]\r\nX=1\r\nY=2"},
        {"new section after an unended line", "[A]\nX=1", "B", "Y", "2", "[A]\nX=1\n[B]\nY=2\n"},
        {"odd spacing of other lines kept", "  [A]  \r\n  X =  1 \r\n ; note\r\n", "A", "x", "5",
         "  [A]  \r\nx=5\r\n ; note\r\n"},
        {"key removed, rest kept", "[A]\r\nX=1\r\nY=" + gbk + "\r\n", "A", "X", QString(),
         "[A]\r\nY=" + gbk + "\r\n"},
        {"first of two equal sections", "[A]\nX=1\n[A]\nX=2\n", "A", "X", "3", "[A]\nX=3\n[A]\nX=2\n"},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, "s.ini", c.before);
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, path)) << c.name;
        EXPECT_EQ(ReadFile(path), c.after) << c.name;
    }
}

TEST(IniProfile, WriterRefusesEntriesThatWouldNotReadBack)
{
    QTemporaryDir dir;
    const QByteArray before("[General]\r\nChipID=1\r\n[SPConfig]\r\nBaud=9600\r\n");
    const QString path = WriteFile(dir, "s.ini", before);
    struct Case { const char *section, *key, *value; };
    // Each case would add or hide an entry: line breaks in any part, ']' in a section name, '=' in
    // a key, or a key that reads as a section header. Every one is refused and the file is left
    // byte for byte as it was.
    const Case cases[] = {
        {"SPConfig", "Baud", "1\r\n[General]\r\nChipID=9"}, // a value that injects a section
        {"SPConfig", "Baud", "1\nX=2"},
        {"SPConfig", "Baud", "1\r2"},
        {"SP\nConfig", "Baud", "1"},
        {"SPConfig]\r\n[General", "Baud", "1"},
        {"SP]Config", "Baud", "1"},
        {"SPConfig", "Ba\nud", "1"},
        {"SPConfig", "Baud=2", "1"},
        {"SPConfig", " [General]", "1"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path))
            << c.section << "/" << c.key << "/" << c.value;
        EXPECT_EQ(ReadFile(path), before) << c.section << "/" << c.key << "/" << c.value;
    }
    EXPECT_EQ(GetPrivateProfileInt("General", "ChipID", 0, path), 1);
}

TEST(IniProfile, RepeatsAreReportedInFileOrderAndTheFirstOccurrenceIsRead)
{
    // The numbers on the right are the 1-based lines that duplicates and lineOf count.
    const IniProfile ini = IniProfile::fromText(QString::fromUtf8(
        "stray=before any section\n"  // 1
        "[A]\n"                        // 2
        "x=1\n"                        // 3
        "Y=2\n"                        // 4
        "[b]\n"                        // 5
        "z=3\n"                        // 6
        "[a]\n"                        // 7 repeated: its keys are not read
        "w=4\n"                        // 8
        "[B]\n"                        // 9 repeated again
        "[b]\n"                        // 10 and again
        "[A ]\n"                       // 11 blanks do not make another name
        "[c]\n"                        // 12
        "; note\n"                     // 13
        "; note\n"                     // 14 a repeated comment is no repeated key
        "K=5\n"                        // 15
        "k=6\n"                        // 16
        "y=7\n"));                     // 17
    // Each entry gives the name as written in the repeat, the key (empty for a repeated section),
    // its line and the line of the first occurrence. [A ] matches [A] after trimming, K and k
    // clash in [c], and the stray key before any section is not reported.
    const QVector<ProfileDuplicate> expected = {
        {"a", "", 7, 2}, {"B", "", 9, 5}, {"b", "", 10, 5}, {"A", "", 11, 2}, {"c", "k", 16, 15}};
    EXPECT_EQ(ini.duplicates().size(), expected.size());
    for (int i = 0; i < qMin(expected.size(), ini.duplicates().size()); ++i) {
        const ProfileDuplicate &d = ini.duplicates()[i];
        EXPECT_EQ(d.section, expected[i].section) << i;
        EXPECT_EQ(d.key, expected[i].key) << i;
        EXPECT_EQ(d.line, expected[i].line) << i;
        EXPECT_EQ(d.winnerLine, expected[i].winnerLine) << i;
    }
    // w sits in the repeated [a], so it is not read. K reads the first value, 5. y in [c] does not
    // clash with Y in [A].
    EXPECT_EQ(ini.readInt("a", "W", -1), -1);
    EXPECT_EQ(ini.readInt("C", "K", -1), 5);
    EXPECT_EQ(ini.readInt("c", "Y", -1), 7);
    EXPECT_EQ(ini.lineOf("B"), 5);
    EXPECT_EQ(ini.lineOf("b", "Z"), 6);
    // lineOf gives 0 for an absent key or section.
    EXPECT_EQ(ini.lineOf("c", "nothing"), 0);
    EXPECT_EQ(ini.lineOf("none"), 0);
    // Names come back lowercased and in no fixed order, hence the sort. The stray key makes no
    // section.
    QStringList sections = ini.sectionNames(), keys = ini.keyNames("A");
    sections.sort();
    keys.sort();
    EXPECT_EQ(sections, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(keys, (QStringList{"x", "y"}));
    EXPECT_FALSE(ini.hasSection("stray"));
}

TEST(IniProfile, FilesPastTheSectionOrKeyBoundAreRefusedWhole)
{
    const auto sections = [](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("[S%1]\nk=%1\n").arg(i);
        return text;
    };
    const auto keys = [](int count) {
        QString text = QStringLiteral("[S]\n");
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("k%1=%1\n").arg(i);
        return text;
    };
    // At exactly kMaxSections (16384) the text is accepted, and its last section, S16383, is read
    // without case. One more section refuses the whole text, so even S0 is gone.
    const IniProfile atSectionBound = IniProfile::fromText(sections(IniProfile::kMaxSections));
    EXPECT_TRUE(atSectionBound.refusal().isEmpty());
    EXPECT_EQ(atSectionBound.readInt("s16383", "K", -1), 16383);
    const IniProfile overSections = IniProfile::fromText(sections(IniProfile::kMaxSections + 1));
    EXPECT_EQ(overSections.refusal(), "more than 16384 sections");
    EXPECT_EQ(overSections.readInt("S0", "k", -1), -1); // nothing of a refused file is read
    EXPECT_FALSE(overSections.hasSection("S0"));

    // The same holds for keys: 524288 in one section are kept, and one more is refused.
    const IniProfile atKeyBound = IniProfile::fromText(keys(IniProfile::kMaxKeys));
    EXPECT_TRUE(atKeyBound.refusal().isEmpty());
    EXPECT_EQ(atKeyBound.readInt("S", "k524287", -1), 524287);
    EXPECT_EQ(IniProfile::fromText(keys(IniProfile::kMaxKeys + 1)).refusal(), "more than 524288 keys");
}

TEST(IniProfile, HostileFileOfOneKeySectionsIsRefusedOnLoad)
{
    // 16 MiB of "[s<n>]\nk=1\n": two million sections, which took gigabytes.
    QByteArray hostile;
    hostile.reserve(16 * 1024 * 1024);
    // Adds one-key sections until fewer than 16 bytes remain below 16 MiB.
    for (int i = 0; hostile.size() + 16 < 16 * 1024 * 1024; ++i)
        hostile += "[s" + QByteArray::number(i) + "]\nk=1\n";
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "settings.ini", hostile);
    const IniProfile ini = IniProfile::load(path);
    EXPECT_EQ(ini.refusal(), "more than 16384 sections");
    // The profile function goes through the same refusal and returns the default.
    EXPECT_EQ(GetPrivateProfileInt("s1", "k", 7, path), 7);
}
