// A replay run on its reader thread, delivering to a recording sink.

#include "RecordingSink.h"

#include "acquisition/DataFilePath.h"
#include "acquisition/ReplayRun.h"
#include "acquisition/RunFlags.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a CSV file of the header and `lines` rows "i,i,i,i", each ending in CRLF. The bytes are
// the QString's UTF-16 code units in host byte order with no byte-order mark, two bytes per unit.
// For example, lines = 2 adds the rows "0,0,0,0" and "1,1,1,1".
QByteArray Lines(const QString &header, int lines)
{
    QString text = header + QStringLiteral("\r\n");
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("%1,%1,%1,%1\r\n").arg(i);
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

TEST(ReplayRun, DeliversTheFileInBlocksAndLeavesTheEndState)
{
    struct Case { const char *name; QByteArray bytes; std::vector<int> blocks; std::vector<uint8_t> channels; };
    const Case cases[] = {
        {"300 lines", Lines(QStringLiteral("TIME,TK05_R,TK05_B,TK05_D"), 300), {128, 128, 44}, {5}},
        {"exactly 128", Lines(QStringLiteral("TIME,TK05_R,TK05_B,TK05_D"), 128), {128, 0}, {5}},
        {"header only", Lines(QStringLiteral("TIME,TK40_R,TK40_B,TK40_D"), 0), {0}, {}},
        {"no TIME", Lines(QStringLiteral("NUMBER,TK05_R,TK05_B,TK05_D"), 300), {}, {}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString file = WriteFile(dir, QStringLiteral("replay.csv"), c.bytes);
        auto set = std::make_unique<SampleSet>();
        // The counter starts at 77 so that the check for 0 afterwards shows the run reset it.
        set->sampleCounter = 77;
        RunFlags flags;
        // The flag starts false so that the test can see whether the run sets it.
        flags.panelRefresh = false;
        RecordingSink sink;
        DataFilePath path;
        path.Set(file);
        ReplayRun run;
        QSignalSpy finished(&run, &ReplayRun::finished);
        ASSERT_TRUE(run.Start(file, path, *set, flags, sink)) << c.name;
        // A second Start while the first replay runs must be refused.
        EXPECT_FALSE(run.Start(file, path, *set, flags, sink)) << "one replay at a time";
        ASSERT_TRUE(finished.wait(20000)) << c.name;
        EXPECT_EQ(sink.sampleCounts, c.blocks) << c.name;
        // A replay only delivers to the views; it never records, feeds the key test or signals the
        // end.
        EXPECT_EQ(sink.Count("record") + sink.Count("keytest") + sink.Count("end"), 0) << c.name;
        EXPECT_TRUE(path.Get().isEmpty()) << c.name;
        EXPECT_EQ(set->sampleCounter, 0u) << c.name;
        EXPECT_EQ(set->channelCount, 0) << c.name;
        EXPECT_EQ(flags.panelRefresh, !c.blocks.empty()) << c.name << ": set at the end of a replay";
        uint64_t frames = 0;
        for (int n : c.blocks)
            frames += uint64_t(n);
        EXPECT_EQ(run.FramesDelivered(), frames) << c.name;
        // Samples are numbered from 0 whatever the starting counter, so the last of 300 frames is
        // 299.
        if (!c.blocks.empty() && c.blocks[0] > 0)
            EXPECT_EQ(sink.Frames().back().sampleNumber, uint32_t(frames - 1)) << c.name;
    }
}

TEST(ReplayRun, IgnoresThePause)
{
    QTemporaryDir dir;
    const QString file = WriteFile(dir, QStringLiteral("paused.csv"), Lines(QStringLiteral("TIME,TK01_B,"), 10));
    auto set = std::make_unique<SampleSet>();
    RunFlags flags;
    RecordingSink sink;
    // The display is off and a key test is running, yet the replay still delivers all 10 frames to
    // the views and nothing else.
    sink.displayOn = false;
    sink.keyTestRunning = true;
    DataFilePath path;
    ReplayRun run;
    QSignalSpy finished(&run, &ReplayRun::finished);
    ASSERT_TRUE(run.Start(file, path, *set, flags, sink));
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(sink.Events(), (std::vector<std::string>{"views"}));
    EXPECT_EQ(sink.Frames().size(), 10u);
}
