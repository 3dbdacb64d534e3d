/*
 * Tests the reading and patching of a chip's configuration header, the C or assembler file whose
 * define lines hold channel enables, thresholds and option values. ReadConfigHeader takes decoded
 * text and fills ChipDefinition fields from the first matching define. PatchDefine rewrites the
 * number after every match in the raw bytes and keeps all other bytes unchanged. Both build their
 * searches from the ConfigHeaderPatterns expressions, where group 1 covers "define", the blanks
 * and the name, and the digits after it are the value. Patterns from chip files are guarded: ones
 * that fail to compile, exceed 79 bytes, span lines or hit the regex library's complexity limit
 * are skipped. A DefineSearchBudget refuses further patterns with syntax once several searches
 * have hit that limit.
 */
#include "chipconfig/ConfigHeaderName.h"
#include "chipconfig/ConfigHeaderPatterns.h"
#include "chipconfig/ExportConfigHeader.h"
#include "chipconfig/FindDefineDigits.h"
#include "chipconfig/OptionHelpText.h"
#include "chipconfig/PatchDefine.h"
#include "chipconfig/ReadConfigHeader.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

#include <QFile>

#include <boost/regex.hpp>

#include <gtest/gtest.h>

namespace {

// Builds an option whose SaveCfg is the define name, or a regex fragment, to search for.
ConfigItem option(const QString &saveCfg, double current = 0)
{
    ConfigItem item;
    item.SaveCfg = saveCfg;
    item.CurrentValue = current;
    return item;
}

// Puts every item into one config word; Count is cast to uint8_t, so it equals Items.size() only
// up to 255 items.
ChipDefinition chipWithOptions(const QVector<ConfigItem> &items)
{
    ChipDefinition chip;
    ConfigWord word;
    word.Count = uint8_t(items.size());
    word.Items = items;
    chip.ConfigWords.append(word);
    return chip;
}

// Decodes raw header bytes, reads them into the given chip copy and returns the updated copy.
ChipDefinition read(const QByteArray &header, ChipDefinition chip = {})
{
    ReadConfigHeader(DecodeConfigHeader(header), chip);
    return chip;
}

} // namespace

TEST(ConfigHeaderName, FollowsVariantAndLanguage)
{
    struct Case { uint8_t mulLib; bool m0, m1, useC; const char *name; };
    const Case cases[] = {
        {0, false, false, true, "QZK1_TOUCH_LIB_CFG.H"},
        {0, true, true, false, "QZK1_TOUCH_LIB_CFG.INC"}, // radios play no part
        {1, true, false, true, "QZK1_TOUCH_M0_LIB_CFG.H"},
        {1, true, true, false, "QZK1_TOUCH_M0_LIB_CFG.INC"}, // M0 tested first
        {1, false, true, true, "QZK1_TOUCH_M1_LIB_CFG.H"},
        {1, false, true, false, "QZK1_TOUCH_M1_LIB_CFG.INC"},
        {1, false, false, true, "QZK1"}, // no variant chosen: no header
        {2, true, false, true, "QZK1"},
    };
    // _M0 or _M1 is added only when mulLib is 1. A mulLib of 1 with no variant, or any mulLib
    // other than 0 or 1, gives back the bare chip name.
    for (const Case &c : cases)
        EXPECT_EQ(ConfigHeaderName("QZK1", c.mulLib, c.m0, c.m1, c.useC), c.name)
            << int(c.mulLib) << c.m0 << c.m1 << c.useC;
}

TEST(ConfigHeaderPatterns, AreTheDocumentedExpressions)
{
    // The enable pattern takes one digit and the others take a run of digits. OptionPattern
    // inserts its argument unescaped, so a SaveCfg acts as regex syntax.
    EXPECT_EQ(ChannelEnablePattern(7), "(define\\s+EnTk7\\s+)[0-9]");
    EXPECT_EQ(ChannelThresholdPattern(31), "(define\\s+TKLib_TK31_F_THRESHOLD\\s+)[0-9]+");
    EXPECT_EQ(OptionPattern("TK_%1_X"), "(define\\s+TK_%1_X\\s+)[0-9]+");
}

TEST(ReadConfigHeader, ChannelsAndThresholds)
{
    struct Case
    {
        const char *what;
        QByteArray header;
        int channel;
        uint8_t available, enabled;
        int32_t threshold; // the earlier value is 77
    };
    // The name must be followed by blanks, so EnTk1 never matches EnTk10. The enable reads one
    // digit, so "10" gives 1, and a hex threshold stops at its leading 0. A channel with no enable
    // define is marked absent and off, but its threshold is kept when no threshold define exists.
    const Case cases[] = {
        {"plain", "#define EnTk1 1\n#define TKLib_TK1_F_THRESHOLD 40\n", 1, 1, 1, 40},
        {"off keeps its threshold line", "#define EnTk1 0\n#define TKLib_TK1_F_THRESHOLD 40\n", 1, 1, 0, 40},
        {"first of two lines counts", "#define EnTk3 1\n#define EnTk3 0\n", 3, 1, 1, 77},
        {"EnTk1 is not EnTk10", "#define EnTk10 1\n#define TKLib_TK10_F_THRESHOLD 9\n", 1, 0, 0, 77},
        {"threshold 1 is not threshold 10",
         "#define EnTk1 1\n#define TKLib_TK10_F_THRESHOLD 9\n", 1, 1, 1, 77},
        {"enable digit 2", "#define EnTk4 2\n", 4, 1, 2, 77},
        {"two-digit enable reads its first digit", "#define EnTk4 10\n", 4, 1, 1, 77},
        {"hexadecimal threshold reads its leading 0",
         "#define EnTk2 1\n#define TKLib_TK2_F_THRESHOLD 0x20\n", 2, 1, 1, 0},
        {"CR LF decoded by the reader", "#define EnTk5 1\r\n#define TKLib_TK5_F_THRESHOLD 66\r\n", 5, 1, 1, 66},
        {"line break inside the define", "#define\nEnTk6\n1\n", 6, 1, 1, 77},
        {"assembler syntax", "        .define EnTk7   1 ; on\n  .define TKLib_TK7_F_THRESHOLD 12\n", 7, 1, 1, 12},
        {"invalid UTF-8 around the lines",
         "/* \xff\xfe\xc3 */\n#define EnTk8 1 /* \xe4\xb8 */\n#define TKLib_TK8_F_THRESHOLD 51\n", 8, 1, 1, 51},
        {"huge threshold stops at the 32-bit limit",
         "#define EnTk9 1\n#define TKLib_TK9_F_THRESHOLD 99999999999\n", 9, 1, 1, 2147483647},
        {"no define word", "EnTk1 1\n", 1, 0, 0, 77},
    };
    for (const Case &c : cases) {
        // Every field starts at a non-default value, so each case shows what the read overwrote
        // and what it left.
        ChipDefinition before;
        before.ChannelAvailable.fill(1);
        before.ChannelEnabled.fill(1);
        before.ChannelThreshold.fill(77);
        const ChipDefinition chip = read(c.header, before);
        EXPECT_EQ(chip.ChannelAvailable[c.channel], c.available) << c.what;
        EXPECT_EQ(chip.ChannelEnabled[c.channel], c.enabled) << c.what;
        EXPECT_EQ(chip.ChannelThreshold[c.channel], c.threshold) << c.what;
    }
}

TEST(ReadConfigHeader, HeaderWithSixteenChannelsLeavesTheRestOffAndKeepsTheirThresholds)
{
    QByteArray header = "/* sixteen channels */\n";
    for (int n = 0; n < 16; ++n)
        header += QStringLiteral("#define EnTk%1 %2\n#define TKLib_TK%1_F_THRESHOLD %3\n")
                      .arg(n).arg(n % 2).arg(100 + n).toLatin1();
    ChipDefinition before;
    before.ChannelAvailable.fill(1);
    before.ChannelEnabled.fill(1);
    before.ChannelThreshold.fill(5);
    // Channel n gets enable n % 2 and threshold 100 + n; for example, channel 3 is on with
    // threshold 103.
    const ChipDefinition chip = read(header, before);
    for (int n = 0; n < 32; ++n) {
        EXPECT_EQ(chip.ChannelAvailable[n], n < 16 ? 1 : 0) << n;
        EXPECT_EQ(chip.ChannelEnabled[n], n < 16 ? n % 2 : 0) << n;
        EXPECT_EQ(chip.ChannelThreshold[n], n < 16 ? 100 + n : 5) << n;
    }
}

TEST(ReadConfigHeader, OptionValues)
{
    const ChipDefinition before = chipWithOptions({
        option("TKLib_FREQ", 9), option("TKLib_SENS", 9), option("TKLib_BIG", 9),
        option("TKLib_MISSING", 9), option("TKLib_(", 9), option("TKLib_[A-Z]+", 9),
        option("", 9), option("\\KTKLib_K", 9), option("+(?#7)", 9),
    });
    const ChipDefinition chip = read("#define TKLib_FREQ  3\n#define TKLib_FREQ 1\n"
                                     "#define TKLib_SENS 0x10\n#define TKLib_BIG 4294967295\n"
                                     "#define TKLib_ZED 42\n#define TKLib_K 77\n",
                                     before);
    // The pattern TKLib_[A-Z]+ first matches the TKLib_FREQ line, which gives 3. The empty name
    // needs digits right after the blanks that follow "define", and no line here has them.
    const auto &items = chip.ConfigWords[0].Items;
    EXPECT_EQ(items[0].CurrentValue, 3);           // first match
    EXPECT_EQ(items[1].CurrentValue, 0);           // 0x10 reads as 0
    EXPECT_EQ(items[2].CurrentValue, 4294967295.0); // a value that only fits unsigned 32 bits
    EXPECT_EQ(items[3].CurrentValue, 9);           // missing define keeps the value
    EXPECT_EQ(items[4].CurrentValue, 9);           // invalid pattern: skipped
    EXPECT_EQ(items[5].CurrentValue, 3);           // pattern syntax acts as syntax
    EXPECT_EQ(items[6].CurrentValue, 9);           // empty name finds nothing here
    EXPECT_EQ(items[7].CurrentValue, 77);          // "\K" starts the match after group 1's start
    EXPECT_EQ(items[8].CurrentValue, 9);           // a comment after "\s++" would never compile: skipped
}

TEST(ReadConfigHeaderFile, TurnsCrLfIntoLfAndReportsAMissingFile)
{
    QTemporaryDir dir;
    // \xff is invalid UTF-8 and must become U+FFFD, and each CR LF must become LF.
    const QString path = WriteFile(dir, "A_TOUCH_LIB_CFG.H", "#define EnTk0 1\r\nx\xff\r\n");
    QString text;
    ASSERT_TRUE(ReadConfigHeaderFile(path, &text));
    EXPECT_EQ(text, QStringLiteral("#define EnTk0 1\nx\uFFFD\n"));
    // A missing file returns false.
    EXPECT_FALSE(ReadConfigHeaderFile(dir.filePath("missing.h"), &text));
}

TEST(PatchDefine, ReplacesTheNumberOnly)
{
    struct Case
    {
        const char *what;
        QByteArray text;
        QString pattern;
        qint64 value;
        QByteArray expected;
    };
    // Only the digits after group 1 are replaced, and "$" and "\" in group 1 are copied literally.
    // Every match is rewritten with the first match's group 1, so the tab-spaced line comes out
    // with single spaces. The enable pattern covers one digit, so only the 1 of "10" is replaced,
    // which gives "00".
    const Case cases[] = {
        {"spacing of the line kept, longer number grows the line",
         "a\n#define TKLib_TK2_F_THRESHOLD  5 // t\nb\n", ChannelThresholdPattern(2), 120,
         "a\n#define TKLib_TK2_F_THRESHOLD  120 // t\nb\n"},
        {"every match takes the first match's spacing", "#define EnTk3 1\n#define   EnTk3\t\t1\n",
         ChannelEnablePattern(3), 0, "#define EnTk3 0\n#define EnTk3 0\n"},
        {"two-digit enable patched digit by digit", "#define EnTk4 10\n", ChannelEnablePattern(4), 0,
         "#define EnTk4 00\n"},
        {"EnTk1 leaves EnTk10 alone", "#define EnTk10 1\n#define EnTk1 1\n", ChannelEnablePattern(1), 0,
         "#define EnTk10 1\n#define EnTk1 0\n"},
        {"negative value", "#define TKLib_X 7\n", OptionPattern("TKLib_X"), -12, "#define TKLib_X -12\n"},
        {"missing define: byte for byte", "\xff\x01\r\n#define Other 1\n", OptionPattern("TKLib_X"), 5,
         "\xff\x01\r\n#define Other 1\n"},
        {"dollar and backslash in group 1 stay literal",
         "#define TK$1\\0_A 3\n", OptionPattern("TK\\$1\\\\0_A"), 4, "#define TK$1\\0_A 4\n"},
        {"group 1 starting before the match (\\K) is not written twice", "#define TKLib_K 3\n",
         OptionPattern("\\KTKLib_K"), 4, "#define TKLib_K 4\n"},
        {"a pattern the regex library would never finish compiling leaves the text", "#define TKLib_C 3\n",
         OptionPattern("+(?#7)"), 4, "#define TKLib_C 3\n"},
        {"invalid pattern leaves the text", "#define TKLib_( 3\n", OptionPattern("TKLib_("), 4,
         "#define TKLib_( 3\n"},
        {"bytes of other encodings pass through", "/* \xc4\xe3\xba\xc3 */ .define TKLib_Y 1 ; \xff\n",
         OptionPattern("TKLib_Y"), 2, "/* \xc4\xe3\xba\xc3 */ .define TKLib_Y 2 ; \xff\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PatchDefine(c.text, c.pattern, c.value), c.expected) << c.what;
    }
}

TEST(PatchDefine, KeepsEmbeddedNulBytesAndFindsDefines)
{
    // 21 bytes with NULs at offsets 0 and 16. The search and the patch cover the full length, not
    // just the bytes up to the first NUL.
    const QByteArray text("\0#define EnTk0 1\0tail", 21);
    const QByteArray patched = PatchDefine(text, ChannelEnablePattern(0), 0);
    EXPECT_EQ(patched, QByteArray("\0#define EnTk0 0\0tail", 21));
    EXPECT_TRUE(ContainsDefine(text, ChannelEnablePattern(0)));
    EXPECT_FALSE(ContainsDefine(text, ChannelEnablePattern(1)));
    // An invalid pattern is reported as not found.
    EXPECT_FALSE(ContainsDefine(text, OptionPattern("(")));
}

TEST(OptionHelpText, BuildsHeadingRuleAndLines)
{
    struct Case { uint8_t use; const char *name; const char *tip; const char *expected; };
    // Only TipTopUse 1 gives text. The name and tip are inserted unescaped and each '|' becomes
    // <br>, so "||" adds two breaks and an empty tip leaves just the heading and the rule.
    const Case cases[] = {
        {1, "频率", "A|B|C", "<h2>频率选项说明:</h2><br><hr color=blue><br>A<br>B<br>C"},
        {1, "F", "one line", "<h2>F选项说明:</h2><br><hr color=blue><br>one line"},
        {1, "F", "||", "<h2>F选项说明:</h2><br><hr color=blue><br><br><br>"},
        {1, "F", "A|", "<h2>F选项说明:</h2><br><hr color=blue><br>A<br>"},
        {1, "F", "", "<h2>F选项说明:</h2><br><hr color=blue><br>"},
        {1, "<b>F</b>", "x<i>y</i>", "<h2><b>F</b>选项说明:</h2><br><hr color=blue><br>x<i>y</i>"},
        {0, "F", "A|B", ""},
        {2, "F", "A|B", ""},
    };
    for (const Case &c : cases) {
        ConfigItem item;
        item.TipTopUse = c.use;
        item.Name = QString::fromUtf8(c.name);
        item.TipTopName = QString::fromUtf8(c.tip);
        EXPECT_EQ(OptionHelpText(item), QString::fromUtf8(c.expected)) << c.tip;
    }
}

TEST(ConfigHeaderBadInput, EmptyBinaryHugeAndCrowdedHeadersLoadAndPatch)
{
    QByteArray binary;
    // 1 MiB of bytes taken from the top 8 bits of a 32-bit product.
    for (int i = 0; i < 1 << 20; ++i)
        binary.append(char((i * 2654435761u) >> 24));
    QByteArray huge(10 * 1024 * 1024, ' ');
    // 10 MiB of spaces with a single enable define in the middle.
    huge.replace(5 * 1024 * 1024, 15, "#define EnTk3 1");
    QByteArray crowded;
    // 5000 channel defines, well beyond kChannelCount, each followed by a define literally named
    // "define".
    for (int i = 0; i < 5000; ++i)
        crowded += QStringLiteral("#define EnTk%1 1\n#define TKLib_TK%1_F_THRESHOLD %1\n#define define %1\n")
                       .arg(i).toLatin1();
    // A run of blanks after "define" that never reaches a name.
    QByteArray blanks = "define" + QByteArray(2 * 1024 * 1024, '\n') + "x";

    // "(a+)+$" invites heavy backtracking and "[" does not compile, and reading must get through
    // both on every header.
    const ChipDefinition options = chipWithOptions({option("TKLib_A"), option("(a+)+$"), option("[")});
    const QByteArray headers[] = {QByteArray(), binary, huge, crowded, blanks};
    for (const QByteArray &header : headers) {
        const ChipDefinition chip = read(header, options);
        // TKLib_A appears in none of these headers, so each header must come back unchanged.
        EXPECT_EQ(PatchDefine(header, OptionPattern("TKLib_A"), 1), header);
        EXPECT_EQ(PatchDefine(header, OptionPattern("(a+)+$"), 1).size(), header.size());
    }
    const ChipDefinition fromHuge = read(huge);
    // The single define in the middle of the huge header is found, and channel 2 has no define.
    EXPECT_EQ(fromHuge.ChannelAvailable[3], 1);
    EXPECT_EQ(fromHuge.ChannelAvailable[2], 0);
    const ChipDefinition fromCrowded = read(crowded);
    for (int n = 0; n < kChannelCount; ++n) {
        EXPECT_EQ(fromCrowded.ChannelAvailable[n], 1);
        // Channel n's threshold define holds n, so each channel below kChannelCount reads its own
        // number.
        EXPECT_EQ(fromCrowded.ChannelThreshold[n], n);
    }
    // Writing 0 over the single digit 1 of EnTk4999 keeps the size the same.
    EXPECT_EQ(PatchDefine(crowded, ChannelEnablePattern(4999), 0).size(), crowded.size());
}

TEST(ConfigHeaderBadInput, SearchBeyondTheComplexityLimitIsSkipped)
{
    // Nested quantifiers on a long run that cannot match make the library give up.
    const QByteArray text = "#define " + QByteArray(40, 'a') + "!\n#define TKLib_OK 3\n";
    const QString evil = QStringLiteral("(a+)+b");
    EXPECT_EQ(PatchDefine(text, OptionPattern(evil), 5), text);
    EXPECT_FALSE(ContainsDefine(text, OptionPattern(evil)));
    // The option the library gives up on keeps 8, and the plain option after it still reads 3.
    const ChipDefinition chip = read(text, chipWithOptions({option(evil, 8), option("TKLib_OK")}));
    EXPECT_EQ(chip.ConfigWords[0].Items[0].CurrentValue, 8);
    EXPECT_EQ(chip.ConfigWords[0].Items[1].CurrentValue, 3);
}

TEST(FindDefineDigits, FindsWhatTheRegexFinds)
{
    const std::wstring texts[] = {
        L"#define TKLib_A 12\n",
        L"#define\t\r\n TKLib_A \v\f 7 // blanks of every kind, line breaks too",
        L"#define TKLib_AB 1\n#define TKLib_A 2\n",       // a longer name is another define
        L"#define TKLib_A x\n#define TKLib_A 5\n",        // no number: the next one counts
        L"#define TKLib_A\n",                              // ends before a number
        L"#define TKLib_A 3", L"define TKLib_A", L"define", L"",
        L"#defineTKLib_A 1\n#define  TKLib_A  0x10\n",     // no blank before the name; hex reads 0
        L"definedefine TKLib_A 4", L"#undefine TKLib_A 6",
        L"#define \u00a0TKLib_A\u3000 8\n#define TKLib_A\u2028 9", // blanks beyond ASCII
        L"#define TKLib_A \u0661\u0662 #define TKLib_A 1",          // digits beyond ASCII are no number
        L"#DEFINE TKLib_A 1\n#define tklib_a 2\n",
    };
    // The name must follow the blanks directly, so "A" never matches inside TKLib_A.
    const std::wstring names[] = {L"TKLib_A", L"TKLib_AB", L"A"};
    for (const std::wstring &name : names) {
        // The reference regex has the OptionPattern form. Removing group 1's length from the whole
        // match leaves exactly the digits that FindDefineDigits must return.
        const boost::wregex re(L"(define\\s+" + name + L"\\s+)[0-9]+", boost::regex::perl);
        for (const std::wstring &text : texts) {
            boost::wsmatch m;
            const bool found = boost::regex_search(text, m, re);
            const auto digits = FindDefineDigits(text, name);
            ASSERT_EQ(digits.has_value(), found) << QString::fromStdWString(text).toStdString();
            if (found) {
                const std::wstring expected = m.str(0).substr(size_t(m[1].length()));
                EXPECT_EQ(std::wstring(*digits), expected) << QString::fromStdWString(text).toStdString();
            }
        }
    }
}

TEST(ReadConfigHeader, SaveCfgLongerThan79BytesIsSkipped)
{
    // 3 + 76 = 79 bytes is the longest usable SaveCfg, and 80 bytes is refused.
    const QString at79 = "TK_" + QString(76, u'A');
    const QString at80 = "TK_" + QString(77, u'A');
    // A 78-byte pattern that backtracks badly on this header would still be
    // searched; beyond 79 bytes nothing is searched at all.
    const QString backtracking = "(a+)+" + QString(75, u'b');
    const QByteArray header = "#define " + at79.toLatin1() + " 5\n#define " + at80.toLatin1() + " 6\n"
                              + "#define " + QByteArray(5000, 'a') + "\n";
    EXPECT_TRUE(IsUsableSaveCfg(at79));
    EXPECT_FALSE(IsUsableSaveCfg(at80));
    EXPECT_FALSE(IsUsableSaveCfg(backtracking));
    EXPECT_FALSE(IsUsableSaveCfg(QString(40, u'中'))); // 120 bytes
    const ChipDefinition chip =
        read(header, chipWithOptions({option(at79, 1), option(at80, 1), option(backtracking, 1)}));
    // Only the 79-byte name is searched and reads 5; the other two keep 1.
    EXPECT_EQ(chip.ConfigWords[0].Items[0].CurrentValue, 5);
    EXPECT_EQ(chip.ConfigWords[0].Items[1].CurrentValue, 1);
    EXPECT_EQ(chip.ConfigWords[0].Items[2].CurrentValue, 1);
}

TEST(ReadConfigHeaderFile, RefusesFilesBeyond16MiBAndDevices)
{
    QTemporaryDir dir;
    const QString big = WriteFile(dir, "BIG_TOUCH_LIB_CFG.H", "#define EnTk0 1\n");
    // The file is one byte over kMaxReadFileBytes.
    ASSERT_TRUE(QFile::resize(big, kMaxReadFileBytes + 1));
    const QString zero = dir.filePath("ZERO_TOUCH_LIB_CFG.H");
    ASSERT_TRUE(QFile::link("/dev/zero", zero)); // was an abort with bad_alloc
    QString text = "unchanged";
    EXPECT_FALSE(ReadConfigHeaderFile(big, &text));
    EXPECT_FALSE(ReadConfigHeaderFile(zero, &text));
    // A refused file leaves the output string as it was.
    EXPECT_EQ(text, "unchanged");
}

namespace {

// A header of the bundled templates' size: 200 option defines with comments.
QByteArray OrdinaryHeader()
{
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "#define TKLib_OPTION_" + QByteArray::number(i) + "    " + QByteArray::number(i)
                + "   // some comment text here\n";
    return text;
}

// Nested repeats that can match everywhere in many ways but never finish the
// match: the regex library backtracks for about 16 s on OrdinaryHeader() before
// its own limit stops it. Padded to 78 bytes, inside the SaveCfg cap.
QString BacktrackingSaveCfg()
{
    QString saveCfg = QStringLiteral("(\\w*\\s*)*Q");
    // Neither Q nor the trailing Z's occur in OrdinaryHeader, so a match can never complete, and
    // the length of 78 keeps IsUsableSaveCfg accepting the pattern.
    saveCfg += QString(78 - saveCfg.size(), u'Z');
    return saveCfg;
}

} // namespace

TEST(ConfigHeaderBadInput, BacktrackingSaveCfgGivesUpWithinItsStepsAndCountsAsNoValidPattern)
{
    const QString evil = BacktrackingSaveCfg();
    ASSERT_TRUE(IsUsableSaveCfg(evil));
    const QByteArray header = OrdinaryHeader();

    QVector<DefineMatch> matches;
    // SearchDefines works on the raw header bytes, so the pattern is passed as bytes as well.
    const QByteArray pattern = DefinePatternBytes(OptionPattern(evil));
    EXPECT_EQ(SearchDefines(std::string_view(header.constData(), size_t(header.size())),
                            std::string_view(pattern.constData(), size_t(pattern.size())), &matches),
              DefineSearchResult::TooComplex);
    EXPECT_EQ(PatchDefine(header, OptionPattern(evil), 5), header);
    DefineSearchResult why = DefineSearchResult::Searched;
    // DefineMatchLines returns no value and writes the reason into why.
    EXPECT_FALSE(DefineMatchLines(header, OptionPattern(evil), &why));
    EXPECT_EQ(why, DefineSearchResult::TooComplex);

    // Skipped on reading and export; the plain option beside it is unaffected.
    ChipDefinition chip = read(header, chipWithOptions({option(evil, 8), option("TKLib_OPTION_7")}));
    EXPECT_EQ(chip.ConfigWords[0].Items[0].CurrentValue, 8);
    EXPECT_EQ(chip.ConfigWords[0].Items[1].CurrentValue, 7);
    // On export, the skipped option's 1 is dropped, and the plain option's 70 replaces 7 on its
    // own line only.
    chip.ConfigWords[0].Items[0].ExportValue = 1;
    chip.ConfigWords[0].Items[1].ExportValue = 70;
    QByteArray expected = header;
    expected.replace("TKLib_OPTION_7    7 ", "TKLib_OPTION_7    70 ");
    EXPECT_EQ(ExportConfigHeader(header, chip).text, expected);
}

TEST(ConfigHeaderBadInput, AfterAFewSearchesGiveUpTheRestOfTheHeadersPatternsAreRefusedAtOnce)
{
    const QByteArray header = OrdinaryHeader();
    const std::string_view text(header.constData(), size_t(header.size()));
    const QByteArray evil = DefinePatternBytes(OptionPattern(BacktrackingSaveCfg()));
    const QByteArray withSyntax = DefinePatternBytes(OptionPattern("TKLib_OPTION_(?:12|13)"));
    const QByteArray plain = DefinePatternBytes(OptionPattern("TKLib_OPTION_13"));
    const auto sv = [](const QByteArray &b) { return std::string_view(b.constData(), size_t(b.size())); };

    // One budget is shared by all the searches of one header.
    DefineSearchBudget budget;
    QVector<DefineMatch> matches;
    // While the budget is fresh, the pattern with syntax matches both option 12 and option 13.
    EXPECT_EQ(SearchDefines(text, sv(withSyntax), &matches, &budget), DefineSearchResult::Searched);
    EXPECT_EQ(matches.size(), 2);
    // Each of the kMaxExhaustedSearches too-complex searches uses up part of the budget, and Spent
    // turns true only after the last.
    for (int i = 0; i < DefineSearchBudget::kMaxExhaustedSearches; ++i) {
        EXPECT_FALSE(budget.Spent());
        EXPECT_EQ(SearchDefines(text, sv(evil), &matches, &budget), DefineSearchResult::TooComplex);
    }
    EXPECT_TRUE(budget.Spent());
    // Now even a harmless pattern with syntax is refused; plain names still work.
    EXPECT_EQ(SearchDefines(text, sv(withSyntax), &matches, &budget), DefineSearchResult::TooComplex);
    // A plain name has no regex syntax, so it is still searched and finds its one line.
    EXPECT_EQ(SearchDefines(text, sv(plain), &matches, &budget), DefineSearchResult::Searched);
    EXPECT_EQ(matches.size(), 1);
}

TEST(ConfigHeaderBadInput, SaveCfgMatchingAcrossLinesIsNoValidPattern)
{
    const QByteArray header = "#define TKLib_SCAN_FREQ 3\n"
                              "#define TKLib_A 1\n#define TKLib_B 2\n#define TKLib_C 3\n#define TKLib_D 4\n"
                              "#define TKLib_E 5\n#define TKLib_F 6\n#define TKLib_G 7\n#define TKLib_H 8\n"
                              "#define TKLib_MAX_ON_TIME 9\n"
                              "#define TKLib_ONE_OF 4\n";
    struct Case
    {
        QString saveCfg;
        bool valid;
        double read; // what the page reads from 100 with a valid pattern
        const char *patched; // the line patched to 42, when valid
    };
    // A pattern whose match contains a line break is refused as SpansLines, so reading keeps 100
    // and patching leaves the header unchanged.
    const Case cases[] = {
        // The whole block between the two defines would become "...define TKLib_MAX_ON_TIME 42".
        {"TKLib_SCAN_FREQ)[\\s\\S]*(define\\s+TKLib_MAX_ON_TIME", false, 100, nullptr},
        {"TKLib_SCAN_FREQ\\s+3\\s+#define\\s+TKLib_A", false, 100, nullptr},
        // Syntax that stays on its line is still a pattern.
        {"TKLib_ONE_(?:OF|TWO)", true, 4, "#define TKLib_ONE_OF 42\n"},
        {"TKLib_MAX_ON_TI.E", true, 9, "#define TKLib_MAX_ON_TIME 42\n"},
    };
    for (const Case &c : cases) {
        const ChipDefinition chip = read(header, chipWithOptions({option(c.saveCfg, 100)}));
        EXPECT_EQ(chip.ConfigWords[0].Items[0].CurrentValue, c.read) << c.saveCfg.toStdString();
        const QByteArray patched = PatchDefine(header, OptionPattern(c.saveCfg), 42);
        DefineSearchResult why = DefineSearchResult::Searched;
        const auto lines = DefineMatchLines(header, OptionPattern(c.saveCfg), &why);
        if (c.valid) {
            EXPECT_TRUE(patched.contains(c.patched)) << c.saveCfg.toStdString();
            // A valid patch must not change the number of lines.
            EXPECT_EQ(patched.count('\n'), header.count('\n'));
            EXPECT_TRUE(lines.has_value());
        } else {
            EXPECT_EQ(patched, header) << c.saveCfg.toStdString();
            EXPECT_FALSE(lines.has_value());
            EXPECT_EQ(why, DefineSearchResult::SpansLines);
        }
    }
    // A plain name keeps its blanks of every kind, line breaks included.
    EXPECT_EQ(PatchDefine("#define\nTKLib_A\n5\n", OptionPattern("TKLib_A"), 6), "#define\nTKLib_A\n6\n");
}

TEST(PatchDefine, WritingZeroIntoAMalformedNumberMakesNoOtherLiteral)
{
    struct Case
    {
        const char *value;
        qint64 written;
        const char *expected;
    };
    // When 0 is written, the x or b tail that would make it a hex or binary literal is dropped
    // together with the rest of that token. Other values keep the tail, a u suffix stays, and
    // anything after a blank is left alone.
    const Case cases[] = {
        {"5x40", 0, "0"},      // not 0x40, which is 64
        {"5X4f_1", 0, "0"},
        {"1b101", 0, "0"},     // not the binary literal 0b101
        {"5x40", 7, "7x40"},   // any other number leaves the tail as it was
        {"5x40", 10, "10x40"},
        {"5u", 0, "0u"},       // a suffix stays
        {"5 x40", 0, "0 x40"}, // beyond a blank it is the next token
        {"5", 0, "0"},
    };
    for (const Case &c : cases) {
        // TKLib_B on the next line must stay unchanged in every case.
        const QByteArray header = QByteArray("#define TKLib_A ") + c.value + "\n#define TKLib_B 5x1\n";
        const QByteArray expected = QByteArray("#define TKLib_A ") + c.expected + "\n#define TKLib_B 5x1\n";
        EXPECT_EQ(PatchDefine(header, OptionPattern("TKLib_A"), c.written), expected) << c.value << " " << c.written;
    }
}
