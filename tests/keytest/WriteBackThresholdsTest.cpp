// Writing suggested thresholds into config header text and files.

#include "keytest/WriteBackThresholds.h"
#include "platform/TextFile.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Builds results for the tests. Each pair puts a channel into testedChannels and its result into
// results at the same index, in the given order, so an index returned by FirstKeyBelowMinimum
// counts pairs. minimumThreshold defaults to 0.
KeyTestResults Results(std::initializer_list<std::pair<int, int>> channelAndResult, uint32_t minimum = 0)
{
    KeyTestResults r;
    for (auto [channel, result] : channelAndResult) {
        r.testedChannels[r.testedCount] = uint8_t(channel);
        r.results[r.testedCount] = uint16_t(result);
        ++r.testedCount;
    }
    r.minimumThreshold = minimum;
    return r;
}

} // namespace

TEST(WriteBackThresholds, PatchesTheDefinesOfTheTestedChannels)
{
    // One run of PatchThresholds: the header text given, the text it must come back as, and
    // whether any define of a tested channel was found.
    struct Case
    {
        const char *name;
        KeyTestResults results;
        int percent;
        QByteArray in, out;
        bool found;
    };
    // Every suggestion here is the result times the percentage over 100, cut to an integer: 52 at
    // 50% gives 26, at 40% 20.8 becomes 20, at 60% 31.2 becomes 31, and 100 at 60% gives 60. A
    // result of 0 keeps its define. found stays false when no define of a tested channel carries a
    // number.
    const Case cases[] = {
        {"spacing kept", Results({{3, 52}}), 50, "#define TKLib_TK3_F_THRESHOLD   120\n",
         "#define TKLib_TK3_F_THRESHOLD   26\n", true},
        {"every define of the channel, first one's spacing", Results({{3, 52}}), 50,
         "#define TKLib_TK3_F_THRESHOLD 120\n// #define TKLib_TK3_F_THRESHOLD\t\t7\n",
         "#define TKLib_TK3_F_THRESHOLD 26\n// #define TKLib_TK3_F_THRESHOLD 26\n", true},
        {"TK31 is not TK3", Results({{3, 52}}), 40,
         "#define TKLib_TK31_F_THRESHOLD 120\n#define TKLib_TK3_F_THRESHOLD 120\n",
         "#define TKLib_TK31_F_THRESHOLD 120\n#define TKLib_TK3_F_THRESHOLD 20\n", true},
        {"hexadecimal replaced whole", Results({{3, 52}, {4, 100}}), 60,
         "#define TKLib_TK3_F_THRESHOLD 0x40\n#define TKLib_TK4_F_THRESHOLD 0X4f /* hex */\n",
         "#define TKLib_TK3_F_THRESHOLD 31\n#define TKLib_TK4_F_THRESHOLD 60 /* hex */\n", true},
        {"name and value on consecutive lines", Results({{3, 52}}), 50, "#define TKLib_TK3_F_THRESHOLD\n120\n",
         "#define TKLib_TK3_F_THRESHOLD\n26\n", true},
        {"assembler include", Results({{0, 90}}), 50, "\tdefine TKLib_TK0_F_THRESHOLD 10 ; comment\n",
         "\tdefine TKLib_TK0_F_THRESHOLD 45 ; comment\n", true},
        {"result 0 leaves its define alone", Results({{3, 0}, {5, 60}}), 50,
         "#define TKLib_TK3_F_THRESHOLD 120\n#define TKLib_TK5_F_THRESHOLD 120\n",
         "#define TKLib_TK3_F_THRESHOLD 120\n#define TKLib_TK5_F_THRESHOLD 30\n", true},
        {"some found", Results({{7, 60}, {5, 60}}), 50, "#define TKLib_TK5_F_THRESHOLD 9\n",
         "#define TKLib_TK5_F_THRESHOLD 30\n", true},
        {"nothing found", Results({{3, 52}}), 50, "#define TKLib_TK4_F_THRESHOLD 120\n",
         "#define TKLib_TK4_F_THRESHOLD 120\n", false},
        {"no value", Results({{3, 52}}), 50, "#define TKLib_TK3_F_THRESHOLD x\n",
         "#define TKLib_TK3_F_THRESHOLD x\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PatchedThresholds patched = PatchThresholds(c.in, c.results, c.percent);
        EXPECT_EQ(patched.text.toStdString(), c.out.toStdString());
        EXPECT_EQ(patched.found, c.found);
    }
}

TEST(WriteBackThresholds, FirstKeyBelowTheMinimum)
{
    // The minimum is 30. At 50%, key 0 suggests 58*50/100 = 29, below 30, so index 0. At 60%, key
    // 0 gives 34, key 1 has result 0 and is skipped, and key 2 gives 24, so index 2. Below means
    // strictly less: 60 at 50% gives exactly 30 and returns -1, as does a suggestion of 0 against
    // a minimum of 0.
    const KeyTestResults results = Results({{3, 58}, {4, 0}, {5, 40}}, 30);
    EXPECT_EQ(FirstKeyBelowMinimum(results, 50), 0);  // 29
    EXPECT_EQ(FirstKeyBelowMinimum(results, 60), 2);  // 34, then 24; the key without result is not checked
    EXPECT_EQ(FirstKeyBelowMinimum(results, 40), 0);  // 23
    EXPECT_EQ(FirstKeyBelowMinimum(results, 0), 0);   // no percentage: every suggestion is 0
    EXPECT_EQ(FirstKeyBelowMinimum(Results({{3, 60}}, 30), 50), -1);
    EXPECT_EQ(FirstKeyBelowMinimum(Results({{3, 0}}, 30), 50), -1);
    EXPECT_EQ(FirstKeyBelowMinimum(Results({{3, 10}}, 0), 0), -1);
}

// A header that is saved comes back with CRLF line ends, whatever ends it had. One that is not
// saved keeps its bytes.
TEST(WriteBackThresholds, FilesComeBackWithCrLfOrUntouched)
{
    QTemporaryDir dir;
    const KeyTestResults results = Results({{3, 52}});

    // LF ends become CRLF, and the non-ASCII bytes in the comment pass through unchanged.
    const QString lf = WriteFile(dir, "lf.h", "/* \xC3\xA4 */\n#define TKLib_TK3_F_THRESHOLD 120\n");
    EXPECT_EQ(WriteBackThresholds(lf, results, 50), WriteBackOutcome::Saved);
    EXPECT_EQ(ReadFile(lf), QByteArray("/* \xC3\xA4 */\r\n#define TKLib_TK3_F_THRESHOLD 26\r\n"));

    const QString crlf = WriteFile(dir, "crlf.inc", "define TKLib_TK3_F_THRESHOLD 120\r\nend\r\n");
    // At 60% the suggestion is 31, and ends that are already CRLF are not doubled.
    EXPECT_EQ(WriteBackThresholds(crlf, results, 60), WriteBackOutcome::Saved);
    EXPECT_EQ(ReadFile(crlf), QByteArray("define TKLib_TK3_F_THRESHOLD 31\r\nend\r\n"));

    // Nothing found: not even the line ends change.
    const QByteArray other = "#define TKLib_TK4_F_THRESHOLD 120\nx\r\n";
    const QString wrong = WriteFile(dir, "wrong.h", other);
    EXPECT_EQ(WriteBackThresholds(wrong, results, 50), WriteBackOutcome::NothingFound);
    EXPECT_EQ(ReadFile(wrong), other);

    // A binary file without defines is left as it was.
    QByteArray binary(4096, '\0');
    // A fixed seed, so the same 4096 bytes are tested on every run.
    QRandomGenerator random(7);
    for (char &c : binary)
        c = char(random.bounded(256));
    const QString bin = WriteFile(dir, "blob.h", binary);
    EXPECT_EQ(WriteBackThresholds(bin, results, 50), WriteBackOutcome::NothingFound);
    EXPECT_EQ(ReadFile(bin), binary);

    // A missing path is NotRead, and the write-back does not create it. A folder is NotRead as
    // well.
    EXPECT_EQ(WriteBackThresholds(dir.filePath("vanished.h"), results, 50), WriteBackOutcome::NotRead);
    EXPECT_FALSE(QFile::exists(dir.filePath("vanished.h")));
    EXPECT_EQ(WriteBackThresholds(dir.path(), results, 50), WriteBackOutcome::NotRead);
}

TEST(WriteBackThresholds, AFileThatCannotBeWrittenStaysAsItWas)
{
    QTemporaryDir dir;
    const QByteArray text = "#define TKLib_TK3_F_THRESHOLD 120\n";
    const QString path = WriteFile(dir, "ro.h", text);
    // Read-only for everyone, so the write must fail and the file must keep its text.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Root may write any file; a user may not.
    WriteBackOutcome outcome = WriteBackOutcome::Saved;
    // The call runs inside RunWithoutFileOverride, and the test stops if that reports false.
    ASSERT_TRUE(RunWithoutFileOverride([&] { outcome = WriteBackThresholds(path, Results({{3, 52}}), 50); }));
    EXPECT_EQ(outcome, WriteBackOutcome::NotWritten);
    EXPECT_EQ(ReadFile(path), text);
}

// Headers are read whole only up to 16 MiB: one just below is written back, a
// larger one (50 MB took 12 s and six times its size in memory) is not read.
TEST(WriteBackThresholds, LargeFilesUpTo16MiB)
{
    const QByteArray filler = "// define TKLib_TK3 filler line that is not a define of a threshold\n";
    const QByteArray define = "#define TKLib_TK3_F_THRESHOLD 120\n";
    // Two sizes are tested. The first, with the define appended, makes the file exactly
    // kMaxReadFileBytes long. The second is 50 MiB, far above it.
    for (const qsizetype size : {kMaxReadFileBytes - define.size(), qsizetype(50) << 20}) {
        QTemporaryDir dir;
        QByteArray text;
        text.reserve(size + filler.size() + define.size());
        // Whole filler lines while they fit, then spaces up to size exactly, then the define, so
        // text is size + define.size() bytes.
        while (text.size() + filler.size() <= size)
            text += filler;
        text += QByteArray(size - text.size(), ' ') + define;
        const QString path = WriteFile(dir, "big.h", text);
        const bool readable = text.size() <= kMaxReadFileBytes;
        EXPECT_EQ(WriteBackThresholds(path, Results({{3, 52}, {4, 60}}), 50),
                  readable ? WriteBackOutcome::Saved : WriteBackOutcome::NotRead) << size;
        const QByteArray back = ReadFile(path);
        if (!readable) {
            EXPECT_EQ(back, text);
            continue;
        }
        // Each LF becomes CRLF, adding one byte per line, and 120 turning into 26 takes one byte
        // away.
        EXPECT_EQ(back.size(), text.size() + text.count('\n') - 1);
        EXPECT_TRUE(back.endsWith("#define TKLib_TK3_F_THRESHOLD 26\r\n"));
    }
}
