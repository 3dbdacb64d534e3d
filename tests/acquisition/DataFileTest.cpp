// Data files: the recording writer and the streaming replay reader.

#include "acquisition/DataFileReader.h"
#include "acquisition/DataFileWriter.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"
#include "views/SampleSetMaker.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Gives the raw UTF-16 code units of the text, two bytes each in host byte order, with no byte
// order mark.
QByteArray Utf16Le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

QString FromUtf16Le(const QByteArray &bytes)
{
    // An odd trailing byte is dropped by the division by 2.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

// A data file with the given header and `lines` data lines "i,i,i,i" per channel.
QByteArray DataFile(const QString &header, int lines, int channels = 1)
{
    QString text = header + QStringLiteral("\r\n");
    for (int i = 0; i < lines; ++i) {
        text += QString::number(i);
        for (int c = 0; c < channels; ++c)
            text += QStringLiteral(",%1,%1,%1").arg(i);
        text += QStringLiteral("\r\n");
    }
    return Utf16Le(text);
}

std::vector<int> BlockSizes(DataFileReader &reader, SampleSet &set)
{
    std::vector<int> sizes;
    // A do-while reads at least once, so an empty file still records the block of 0 that marks its
    // end. The 1000-block cap stops a reader that never reaches its end from hanging the run.
    do {
        sizes.push_back(reader.ReadBlock(set));
    } while (!reader.AtEnd() && sizes.size() < 1000);
    return sizes;
}

} // namespace

TEST(DataFileWriter, WritesHeaderOnceThenOneLinePerFrameInUtf16LeWithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    // Channels 3 and 8 with one frame numbered 17. The values set below replace what MakeSampleSet
    // put in frame 0.
    auto set = MakeSampleSet({3, 8}, 1, 17);
    set->baseValues[0][0] = 1000;
    set->currentValues[0][0] = 990;
    set->differenceValues[0][0] = -10;
    set->baseValues[1][0] = 2000;
    set->currentValues[1][0] = 1995;
    set->differenceValues[1][0] = -5;

    DataFileWriter writer;
    ASSERT_TRUE(writer.Append(path, *set));
    // A second run into the same file: no new header, numbering restarts.
    auto second = MakeSampleSet({3, 8}, 2, 0);
    ASSERT_TRUE(writer.Append(path, *second));

    const QByteArray bytes = ReadFile(path);
    EXPECT_FALSE(bytes.startsWith("\xFF\xFE")) << "no byte order mark";
    // The base value goes under the _R column and the current value under _B: the first data line
    // holds 1000 base, 990 current and -10 difference for channel 3.
    EXPECT_EQ(bytes, Utf16Le(QStringLiteral("TIME,TK03_R,TK03_B,TK03_D,TK08_R,TK08_B,TK08_D\r\n"
                                            "17,1000,990,-10,2000,1995,-5\r\n"
                                            "0,1000,2000,0,1010,2001,1\r\n"
                                            "1,1001,2001,-1,1011,2002,0\r\n")));
}

TEST(DataFileWriter, AnEmptyFileGetsTheHeaderAFileWithContentNone)
{
    QTemporaryDir dir;
    const QByteArray header = Utf16Le(QStringLiteral("TIME,TK03_R,TK03_B,TK03_D\r\n"));
    const QByteArray line = Utf16Le(QStringLiteral("4,1000,2000,0\r\n"));
    const QByteArray earlier = DataFile(QStringLiteral("TIME,TK03_R,TK03_B,TK03_D"), 2);
    // The empty case is a file that exists with zero length. It is treated like a new file and
    // gets the header, while a file with content only gets the line.
    struct Case
    {
        const char *name;
        bool create;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"new", false, {}, header + line},
        {"empty", true, {}, header + line}, // made by the file dialog, or cut to nothing
        {"earlier recording", true, earlier, earlier + line},
    };
    DataFileWriter writer;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".csv");
        if (c.create)
            WriteFile(dir, QString::fromLatin1(c.name) + ".csv", c.before);
        ASSERT_TRUE(writer.Append(path, *MakeSampleSet({3}, 1, 4)));
        EXPECT_EQ(ReadFile(path), c.after);
        // Whatever the start, replay takes the file.
        DataFileReader reader;
        EXPECT_EQ(reader.Open(path), DataFileReader::OpenResult::Opened);
    }
}

TEST(DataFileWriter, NumberFormatsAtTheirLimits)
{
    struct Case { uint8_t channel; uint32_t number; uint16_t base, current; int16_t diff; const char *text; };
    // Sample numbers are written as signed 32-bit values, so 0x80000000 prints as -2147483648 and
    // 0xFFFFFFFF as -1. Channel numbers take at least two digits (TK00, TK05) and three for 200.
    // Base and current reach 65535, and the difference goes down to -32768.
    const Case cases[] = {
        {0, 0, 0, 0, 0, "TIME,TK00_R,TK00_B,TK00_D\r\n0,0,0,0\r\n"},
        {5, 0x7FFFFFFF, 65535, 65535, 32767, "TIME,TK05_R,TK05_B,TK05_D\r\n2147483647,65535,65535,32767\r\n"},
        {31, 0x80000000u, 1, 2, -32768, "TIME,TK31_R,TK31_B,TK31_D\r\n-2147483648,1,2,-32768\r\n"},
        {200, 0xFFFFFFFFu, 40000, 9, -1, "TIME,TK200_R,TK200_B,TK200_D\r\n-1,40000,9,-1\r\n"},
    };
    for (const Case &c : cases) {
        auto set = MakeSampleSet({c.channel}, 1, c.number);
        set->baseValues[0][0] = c.base;
        set->currentValues[0][0] = c.current;
        set->differenceValues[0][0] = c.diff;
        QByteArray out;
        // With true, the output starts with the header line, as every expected text shows.
        DataFileWriter::Format(*set, true, out);
        EXPECT_EQ(FromUtf16Le(out), QString::fromLatin1(c.text));
    }
}

TEST(DataFileWriter, AFileThatCannotBeOpenedSkipsTheSetAndTheNextSetTriesAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("later/run.csv"));
    DataFileWriter writer;
    // The directory does not exist yet, so the file cannot be made and Append returns false.
    EXPECT_FALSE(writer.Append(path, *MakeSampleSet({1}, 3, 0)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("later")));
    EXPECT_TRUE(writer.Append(path, *MakeSampleSet({1}, 2, 3)));
    const QStringList lines = FromUtf16Le(ReadFile(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The file holds the header plus the second set's two frames; the three frames of the failed
    // set are never written later.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("TIME")));
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("3,")));
}

TEST(DataFileWriter, AFullDiskLeavesWholeLinesAndLaterSetsTryAgain)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.csv"));
    const QString grown = dir.filePath(QStringLiteral("grown.csv"));
    DataFileWriter writer;
    auto big = MakeSampleSet({1, 2, 3, 4}, 128, 0);
    ASSERT_TRUE(writer.Append(grown, *MakeSampleSet({1, 2, 3, 4}, 1, 0)));
    const QByteArray before = ReadFile(grown);
    {
        // Within this scope the file size is capped at 100 bytes past the one-frame file. That is
        // far less than 128 frames of 4 channels need, so both appends fail.
        FileSizeLimit limit(before.size() + 100);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(writer.Append(grown, *big)) << "the disk refused part of it";
        EXPECT_FALSE(writer.Append(fresh, *big));
    }
    EXPECT_EQ(ReadFile(grown), before) << "the torn set was taken back";
    EXPECT_FALSE(QFile::exists(fresh)) << "a new file that got no whole set is gone, so it gets its header later";

    // With the cap gone, both files take the whole set. Zero misfit lines below show that no
    // partial line was left in either file.
    ASSERT_TRUE(writer.Append(fresh, *big));
    ASSERT_TRUE(writer.Append(grown, *big));
    DataFileReader reader;
    auto set = std::make_unique<SampleSet>();
    for (const QString &path : {fresh, grown}) {
        ASSERT_EQ(reader.Open(path), DataFileReader::OpenResult::Opened);
        while (!reader.AtEnd())
            reader.ReadBlock(*set);
        EXPECT_EQ(reader.MisfitLines(), 0u) << path.toStdString();
    }
}

TEST(DataFileReader, DeliversBlocksOfAtMost128AndLearnsTheEndByReadingNothing)
{
    struct Case { int lines; bool lastLineEnded; std::vector<int> blocks; };
    // Blocks hold at most 128 frames. A block shorter than 128 ends the reading, but after a full
    // last block the end is learned only from a further read of 0, as in both 128-line cases.
    const Case cases[] = {
        {300, true, {128, 128, 44}},
        {128, true, {128, 0}},
        {128, false, {128, 0}},
        {129, true, {128, 1}},
        {0, true, {0}},
        {1, false, {1}},
    };
    QTemporaryDir dir;
    auto set = std::make_unique<SampleSet>();
    for (const Case &c : cases) {
        QByteArray bytes = DataFile(QStringLiteral("TIME,TK01_R,TK01_B,TK01_D"), c.lines);
        // Chopping 4 bytes removes the last line's CR LF, so the final line ends at the end of the
        // file.
        if (!c.lastLineEnded && c.lines > 0)
            bytes.chop(4);
        const QString path = WriteFile(dir, QStringLiteral("blocks.csv"), bytes);
        DataFileReader reader;
        ASSERT_EQ(reader.Open(path), DataFileReader::OpenResult::Opened);
        EXPECT_EQ(BlockSizes(reader, *set), c.blocks) << c.lines << " lines";
        EXPECT_EQ(reader.FramesRead(), uint64_t(c.lines));
        EXPECT_EQ(reader.MisfitLines(), 0u);
        if (c.lines > 0)
            EXPECT_EQ(set->sampleNumbers[set->sampleCount > 0 ? set->sampleCount - 1 : 127], uint32_t(c.lines - 1));
    }
}

TEST(DataFileReader, ChannelListComesFromTheHeaderInAscendingOrder)
{
    struct Case { const char *name; QByteArray bytes; DataFileReader::OpenResult result; std::vector<uint8_t> channels; };
    // The channel list comes out sorted whatever the column order. Channels 40 and 41 are not
    // taken, so that file opens with an empty list. A _B name counts only with a comma after it,
    // and one alone is enough to list its channel. TIME may stand anywhere on the first line,
    // ended by LF alone, but not on a later line. UTF-8 text, with or without its mark, gives
    // NoTimeColumn.
    const Case cases[] = {
        {"columns 8 then 3", Utf16Le(QStringLiteral("TIME,TK08_R,TK08_B,TK08_D,TK03_R,TK03_B,TK03_D\r\n")),
         DataFileReader::OpenResult::Opened, {3, 8}},
        {"channels 40 and 41", Utf16Le(QStringLiteral("TIME,TK40_R,TK40_B,TK40_D,TK41_R,TK41_B,TK41_D\r\n")),
         DataFileReader::OpenResult::Opened, {}},
        {"all 32", Utf16Le([] {
             QString h = QStringLiteral("TIME");
             // The names run from 31 down to 0, with two digits each, and the list must still come
             // out as 0 to 31.
             for (int c = 31; c >= 0; --c)
                 h += QStringLiteral(",TK%1_R,TK%1_B,TK%1_D").arg(c, 2, 10, QLatin1Char('0'));
             return h + QStringLiteral("\r\n");
         }()),
         DataFileReader::OpenResult::Opened, [] { std::vector<uint8_t> v; for (int c = 0; c < 32; ++c) v.push_back(uint8_t(c)); return v; }()},
        {"_B without a comma after it", Utf16Le(QStringLiteral("TIME,TK05_R,TK05_B")), DataFileReader::OpenResult::Opened, {}},
        {"with a byte order mark", QByteArray("\xFF\xFE", 2) + Utf16Le(QStringLiteral("TIME,TK02_R,TK02_B,TK02_D\r\n")),
         DataFileReader::OpenResult::Opened, {2}},
        {"TIME not first", Utf16Le(QStringLiteral("x,TK02_B,TIME\n")), DataFileReader::OpenResult::Opened, {2}},
        {"no TIME", Utf16Le(QStringLiteral("TK01_R,TK01_B,TK01_D\r\n0,1,2,3\r\n")), DataFileReader::OpenResult::NoTimeColumn, {}},
        {"TIME on the second line", Utf16Le(QStringLiteral("x\r\nTIME,TK01_B,\r\n")), DataFileReader::OpenResult::NoTimeColumn, {}},
        {"UTF-8", QByteArray("TIME,TK01_R,TK01_B,TK01_D\r\n0,1,2,3\r\n"), DataFileReader::OpenResult::NoTimeColumn, {}},
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBFTIME,TK01_R,TK01_B,TK01_D\r\n"), DataFileReader::OpenResult::NoTimeColumn, {}},
        {"empty", QByteArray(), DataFileReader::OpenResult::NoTimeColumn, {}},
        // Header lines far beyond a real one's length lose nothing, wherever the
        // names stand and however a read block cuts them.
        {"TIME after 70,000 characters", Utf16Le(QString(70000, u' ') + QStringLiteral("TIME,TK07_R,TK07_B,TK07_D\r\n")),
         DataFileReader::OpenResult::Opened, {7}},
        {"a channel after 3 MB", Utf16Le(QStringLiteral("TIME,TK01_B,") + QString(1500000, u'x') + QStringLiteral(",TK31_B,\n")),
         DataFileReader::OpenResult::Opened, {1, 31}},
        {"a name cut by the 1 MiB read", Utf16Le(QString((1 << 19) - 3, u'.') + QStringLiteral("TIME,TK12_B,\n")),
         DataFileReader::OpenResult::Opened, {12}},
    };
    // In the last case, 524285 characters take 1048570 bytes, so TIME starts 6 bytes before the 1
    // MiB mark (1048576) and its 8 bytes straddle it. 70000 spaces put TIME 140000 bytes in.
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = WriteFile(dir, QStringLiteral("header.csv"), c.bytes);
        DataFileReader reader;
        ASSERT_EQ(reader.Open(path), c.result) << c.name;
        const std::vector<uint8_t> got(reader.ChannelNumbers(), reader.ChannelNumbers() + reader.ChannelCount());
        EXPECT_EQ(got, c.channels) << c.name;
    }
    DataFileReader reader;
    // A failed Open leaves the reader at its end: ReadBlock gives 0 and AtEnd is true.
    EXPECT_EQ(reader.Open(dir.filePath(QStringLiteral("missing.csv"))), DataFileReader::OpenResult::CannotOpen);
    auto set = std::make_unique<SampleSet>();
    EXPECT_EQ(reader.ReadBlock(*set), 0);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(DataFileReader, FirstColumnGroupGoesToTheLowestChannel)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("order.csv"),
                                   Utf16Le(QStringLiteral("TIME,TK08_R,TK08_B,TK08_D,TK03_R,TK03_B,TK03_D\r\n"
                                                          "5,100,101,1,800,801,8\r\n")));
    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), DataFileReader::OpenResult::Opened);
    auto set = std::make_unique<SampleSet>();
    // ApplyChannelList puts the sorted channel list into the set before any block is read.
    reader.ApplyChannelList(*set);
    ASSERT_EQ(reader.ReadBlock(*set), 1);
    ASSERT_EQ(set->channelCount, 2);
    EXPECT_EQ(set->channelNumbers[0], 3);
    // The list is sorted while the columns go by position, so the group headed TK08 lands in slot
    // 0, which is channel 3. Its _R value 100 becomes slot 0's base.
    EXPECT_EQ(set->baseValues[0][0], 100) << "columns are read by position";
    EXPECT_EQ(set->baseValues[1][0], 800);
}

TEST(DataFileReader, FieldReadingRules)
{
    struct Case
    {
        const char *line;
        uint32_t number;
        std::array<int, 6> values; // base, current, difference of slots 0 and 1
        bool fits;
    };
    // Blanks are skipped, signs are applied and reading stops at the first non-digit (3x gives 3,
    // 4 5 gives 4). Empty or digitless fields read 0. Values wrap to their width: -2 is stored as
    // 65534, 4294967297 (2^32 + 1) gives 1, 70000 gives 4464, and 40000 as signed 16 bits gives
    // -25536. 65536 gives 0, and -32769 gives 32767.
    const Case cases[] = {
        {"7,1,2,3,4,5,6", 7, {1, 2, 3, 4, 5, 6}, true},
        {" 7,\t+1,  -2,3x,4 5,,-", 7, {1, 65534, 3, 4, 0, 0}, true},   // blanks, signs, junk after digits, empty fields
        {"x,a,b,c,d,e,f", 0, {0, 0, 0, 0, 0, 0}, true},                // no digits read 0
        {"7,1,2,3", 7, {1, 2, 3, 0, 0, 3}, false},                     // short: a difference reads the rest
        {"7,1,2", 7, {1, 0, 2, 0, 0, 2}, false},
        {"42", 42, {0, 0, 42, 0, 0, 42}, false},
        {"", 0, {0, 0, 0, 0, 0, 0}, false},                            // an empty line is a frame of zeros
        {"7,1,2,3,4,5,6,99,98", 7, {1, 2, 3, 4, 5, 6}, false},         // extra fields are ignored
        {"4294967297,70000,-1,40000,65536,1,-32769", 1, {4464, 65535, -25536, 0, 1, 32767}, true}, // cut to 32 / 16 bits
        {"-1,1,1,1,1,1,1", 0xFFFFFFFFu, {1, 1, 1, 1, 1, 1}, true},
    };
    QString text = QStringLiteral("TIME,TK01_R,TK01_B,TK01_D,TK02_R,TK02_B,TK02_D\r\n");
    for (const Case &c : cases)
        text += QString::fromLatin1(c.line) + QStringLiteral("\r\n");
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("fields.csv"), Utf16Le(text));
    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), DataFileReader::OpenResult::Opened);
    auto set = std::make_unique<SampleSet>();
    // All ten lines arrive in one block, since they are fewer than 128.
    ASSERT_EQ(reader.ReadBlock(*set), int(std::size(cases)));
    uint64_t misfits = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        // A line misfits when its field count is not the header's seven. Short, empty and overlong
        // lines count as misfits; the second line, with blanks and empty fields, does not.
        misfits += !c.fits;
        EXPECT_EQ(set->sampleNumbers[i], c.number) << c.line;
        for (int s = 0; s < 2; ++s) {
            // Expected values are cast to the stored widths, so 65534 compares equal to a stored
            // -2.
            EXPECT_EQ(set->baseValues[s][i], uint16_t(c.values[3 * s])) << c.line << " slot " << s;
            EXPECT_EQ(set->currentValues[s][i], uint16_t(c.values[3 * s + 1])) << c.line << " slot " << s;
            EXPECT_EQ(set->differenceValues[s][i], int16_t(c.values[3 * s + 2])) << c.line << " slot " << s;
        }
    }
    EXPECT_EQ(reader.MisfitLines(), misfits);
}

TEST(DataFileReader, ReadsBackWhatTheWriterWroteAcrossBufferBoundaries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.csv"));
    const std::vector<int> channels = {0, 5, 9, 17, 31};
    DataFileWriter writer;
    auto set = MakeSampleSet(channels, 128, 0);
    QRandomGenerator random(7);
    std::vector<std::array<uint16_t, 3>> expected;
    constexpr int kSets = 40; // a few megabytes: the reader's buffer refills mid-line
    for (int k = 0; k < kSets; ++k) {
        for (int j = 0; j < 128; ++j) {
            set->sampleNumbers[j] = uint32_t(k * 128 + j);
            for (size_t s = 0; s < channels.size(); ++s) {
                set->baseValues[s][j] = uint16_t(random.bounded(65536));
                set->currentValues[s][j] = uint16_t(random.bounded(65536));
                set->differenceValues[s][j] = int16_t(random.bounded(65536) - 32768);
                // Expected triples are kept frame by frame and channel by channel, in the order
                // the read-back loop walks them. The difference is kept as its 16-bit pattern.
                expected.push_back({set->baseValues[s][j], set->currentValues[s][j], uint16_t(set->differenceValues[s][j])});
            }
        }
        ASSERT_TRUE(writer.Append(path, *set));
    }

    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), DataFileReader::OpenResult::Opened);
    auto back = std::make_unique<SampleSet>();
    reader.ApplyChannelList(*back);
    ASSERT_EQ(back->channelCount, channels.size());
    size_t at = 0;
    uint32_t number = 0;
    // Blocks come back in 128-frame pieces whatever way the 40 appends split the file, so frame
    // and value positions are tracked across blocks.
    while (!reader.AtEnd()) {
        const int n = reader.ReadBlock(*back);
        for (int j = 0; j < n; ++j, ++number) {
            ASSERT_EQ(back->sampleNumbers[j], number);
            for (size_t s = 0; s < channels.size(); ++s, ++at) {
                ASSERT_EQ(back->baseValues[s][j], expected[at][0]);
                ASSERT_EQ(back->currentValues[s][j], expected[at][1]);
                ASSERT_EQ(uint16_t(back->differenceValues[s][j]), expected[at][2]);
            }
        }
    }
    EXPECT_EQ(at, expected.size());
    EXPECT_EQ(reader.FramesRead(), uint64_t(kSets * 128));
    EXPECT_EQ(reader.MisfitLines(), 0u);
}

TEST(DataFileReader, HostileFilesEndCleanlyAndCountTheLinesThatDidNotFit)
{
    QRandomGenerator random(11);
    QByteArray binary(1 << 20, Qt::Uninitialized);
    for (char &b : binary)
        b = char(random.bounded(256));
    QString garbage;
    for (int i = 0; i < 1000; ++i) {
        QString line;
        for (int k = 0; k < 100; ++k)
            line += QChar(char16_t(0x20 + random.bounded(0x5E)));
        garbage += line + QStringLiteral("\r\n");
    }
    QByteArray odd = DataFile(QStringLiteral("TIME,TK01_R,TK01_B,TK01_D"), 3);
    odd.append('7'); // half a code unit at the end

    // A frame count of 0 leaves the count unchecked, since random bytes make any number of lines.
    struct Case { const char *name; QByteArray bytes; uint64_t frames; bool allMisfit; };
    // The odd-byte file gives three whole lines, and its trailing half code unit is no frame. 4
    // MiB without a line end still ends as exactly one frame, which misfits.
    const Case cases[] = {
        {"binary after a header", Utf16Le(QStringLiteral("TIME,TK01_B,\n")) + binary, 0, false},
        {"100-character garbage lines", Utf16Le(QStringLiteral("TIME,TK01_R,TK01_B,TK01_D\r\n") + garbage), 1000, false},
        {"an odd byte at the end", odd, 3, false},
        {"one endless line", Utf16Le(QStringLiteral("TIME,TK01_R,TK01_B,TK01_D\r\n")) + QByteArray(4 << 20, '1'), 1, true},
    };
    QTemporaryDir dir;
    auto set = std::make_unique<SampleSet>();
    for (const Case &c : cases) {
        const QString path = WriteFile(dir, QStringLiteral("hostile.csv"), c.bytes);
        DataFileReader reader;
        ASSERT_EQ(reader.Open(path), DataFileReader::OpenResult::Opened) << c.name;
        uint64_t delivered = 0;
        // At most 100000 blocks, so a reader that never reaches its end fails here instead of
        // hanging.
        for (int blocks = 0; !reader.AtEnd() && blocks < 100000; ++blocks)
            delivered += uint64_t(reader.ReadBlock(*set));
        EXPECT_TRUE(reader.AtEnd()) << c.name;
        // Every frame counted was also delivered in a block.
        EXPECT_EQ(delivered, reader.FramesRead()) << c.name;
        if (c.frames)
            EXPECT_EQ(reader.FramesRead(), c.frames) << c.name;
        if (c.allMisfit)
            EXPECT_EQ(reader.MisfitLines(), reader.FramesRead()) << c.name;
        else
            EXPECT_LE(reader.MisfitLines(), reader.FramesRead()) << c.name;
    }
}

TEST(DataFileReader, AFileCutShortOrDeletedWhileReplayingEndsCleanly)
{
    QTemporaryDir dir;
    const QByteArray bytes = DataFile(QStringLiteral("TIME,TK01_R,TK01_B,TK01_D"), 200000);
    const QString path = WriteFile(dir, QStringLiteral("cut.csv"), bytes);
    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), DataFileReader::OpenResult::Opened);
    auto set = std::make_unique<SampleSet>();
    ASSERT_EQ(reader.ReadBlock(*set), 128);
    // The file is halved after the first block is read, and the reader must stop at the new end
    // with fewer frames.
    ASSERT_TRUE(QFile::resize(path, bytes.size() / 2));
    uint64_t blocks = 0;
    while (!reader.AtEnd() && blocks < 10000) {
        reader.ReadBlock(*set);
        ++blocks;
    }
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_LT(reader.FramesRead(), 200000u);

    // A file deleted under the replay: the open file is read to its end.
    const QString gone = WriteFile(dir, QStringLiteral("gone.csv"), bytes);
    DataFileReader second;
    ASSERT_EQ(second.Open(gone), DataFileReader::OpenResult::Opened);
    ASSERT_EQ(second.ReadBlock(*set), 128);
    // The reader already holds the file open, so once the name is removed all 200000 frames are
    // still expected to read.
    ASSERT_TRUE(QFile::remove(gone));
    while (!second.AtEnd())
        second.ReadBlock(*set);
    EXPECT_EQ(second.FramesRead(), 200000u);
}

TEST(DataFileReader, ReadsFromAnyOpenDevice)
{
    QByteArray bytes = DataFile(QStringLiteral("TIME,TK04_R,TK04_B,TK04_D"), 3);
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    DataFileReader reader;
    // This overload takes a QIODevice that is already open, such as a QBuffer.
    ASSERT_EQ(reader.Open(buffer), DataFileReader::OpenResult::Opened);
    auto set = std::make_unique<SampleSet>();
    EXPECT_EQ(reader.ReadBlock(*set), 3);
    // The third line is 2,2,2,2, and its _B column is the current value, 2.
    EXPECT_EQ(set->currentValues[0][2], 2);
}
