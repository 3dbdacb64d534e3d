// kelvra-cli convert: a recorded data file as UTF-8 CSV with readable names.

#include "RunCli.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"
#include "views/SampleSetMaker.h"

#include "acquisition/DataFileWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A data file of two sets (130 frames) on channels 3 and 12, as recording writes it.
QString RecordedFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    DataFileWriter writer;
    // The first append writes 128 frames numbered from sample 1, and the second adds 2 frames from
    // sample 129. The file therefore holds samples 1 to 130, and the test below expects a single
    // header line for it.
    writer.Append(path, *MakeSampleSet({3, 12}, 128, 1));
    writer.Append(path, *MakeSampleSet({3, 12}, 2, 129));
    return path;
}

} // namespace

TEST(CliConvert, EveryValueOfTheDataFileUnderReadableNames)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    // --utf8 asks for UTF-8 output, and -o names the file to write.
    const CliRun run = RunCli({QStringLiteral("convert"), RecordedFile(dir), QStringLiteral("--utf8"),
                               QStringLiteral("-o"), out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QByteArray> lines = ReadFile(out).split('\n');
    ASSERT_EQ(lines.size(), 1 + 130 + 1); // header, frames, the empty rest after the last LF
    // The whole first line is compared byte for byte, so no byte-order mark may come before
    // "sample".
    EXPECT_EQ(lines[0], QByteArray("sample,TK03_base,TK03_current,TK03_diff,TK12_base,TK12_current,TK12_diff"));
    // Values as SampleSetMaker made them: base 1000 + 10 s + j, current 2000 + s + j, diff s - j.
    EXPECT_EQ(lines[1], QByteArray("1,1000,2000,0,1010,2001,1"));
    EXPECT_EQ(lines[128], QByteArray("128,1127,2127,-127,1137,2128,-126"));
    // The last line is frame j = 1 of the second set, because j restarts for each set: base 1000 +
    // 0 + 1 = 1001, and difference 0 - 1 = -1.
    EXPECT_EQ(lines[130], QByteArray("130,1001,2001,-1,1011,2002,0"));
}

TEST(CliConvert, BadInputAndAFullDiskFailWithoutTouchingTheOutput)
{
    QTemporaryDir dir;
    const QString notData = WriteFile(dir, QStringLiteral("notes.csv"), "a,b,c\n");
    const QString out = WriteFile(dir, QStringLiteral("keep.csv"), "old");
    struct Case { QStringList args; int exit; const char *says; };
    // The cases are a file without a TIME column, a path that does not exist, a folder, and a
    // missing -o. The first three are failures with exit 1; the last is a usage error with exit 2.
    const Case cases[] = {
        {{QStringLiteral("convert"), notData, QStringLiteral("-o"), out}, 1, "TIME"},
        {{QStringLiteral("convert"), dir.filePath(QStringLiteral("missing.csv")), QStringLiteral("-o"), out}, 1,
         "no such file"},
        {{QStringLiteral("convert"), dir.path(), QStringLiteral("-o"), out}, 1, "folder"},
        {{QStringLiteral("convert"), notData}, 2, "-o"},
    };
    for (const Case &c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, c.exit) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
        // This is checked after every case, so a failed convert must leave keep.csv exactly as it
        // was and must not even truncate it.
        EXPECT_EQ(ReadFile(out), QByteArray("old"));
    }

    // A 64 KiB file system is used, so it can be filled completely.
    FullFileSystem disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const QString full = disk.filePath(QStringLiteral("out.csv"));
    QFile old(full);
    // The old content is written while there is still room, so the target exists with known bytes
    // before the disk is filled.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    disk.Fill();
    const CliRun run = RunCli({QStringLiteral("convert"), RecordedFile(dir), QStringLiteral("-o"), full});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith(full + QStringLiteral(": cannot be written"))) << run.err.toStdString();
    // The write fails for lack of space, yet the earlier content must survive intact.
    EXPECT_EQ(ReadFile(full), QByteArray("old"));
}
