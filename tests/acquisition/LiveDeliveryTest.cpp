// The reader hands over what it has every few milliseconds instead of waiting
// for 128 frames. Whatever the size of the sets, the table, the waveforms, the
// recording and the key test must see the same frames in the same order as
// with full sets: one simulator run is read live, its raw stream again in
// 128-frame chunks, and both are compared frame by frame.

#include "DeviceSimulator.h"
#include "acquisition/BlockingSinkAdapter.h"
#include "acquisition/ChunkBuffer.h"
#include "acquisition/DataFileSink.h"
#include "acquisition/FrameParser.h"
#include "device/LiveRun.h"
#include "keytest/KeyTestRun.h"
#include "views/FrameHistory.h"
#include "views/TableRowStore.h"
#include "views/WaveStore.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kLongWaitMs = 30000;

// What the debugging page feeds: both views sharing one history, the
// recording, and the key test.
class Receivers : public SampleSink
{
public:
    explicit Receivers(const KeyTestRun::KeyMap &keyMap, bool keyTest) : m_keyMap(keyMap), m_keyTestOn(keyTest)
    {
        table.ShareFrames(waves.frames());
        recording.open(QIODevice::WriteOnly);
        if (keyTest)
            keyTestCore.Start();
    }

    void RebuildChannelPanel(const SampleSet &) override {}
    void RecordSampleSet(const SampleSet &set) override { recorder.RecordSampleSet(set); }
    bool DisplayOn() const override { return true; }
    bool KeyTestRunning() const override { return m_keyTestOn; }
    void DeliverToViews(const SampleSet &set) override
    {
        setSizes.push_back(set.sampleCount);
        waves.AddSampleSet(set);
        table.AppendSampleSet(set, TableRowStore::kBase | TableRowStore::kCurrent | TableRowStore::kDifference);
    }
    void DeliverToKeyTest(const SampleSet &set) override
    {
        if (keyTestCore.OnSampleSet(set, m_keyMap, messages))
            m_keyTestOn = false;
    }
    void AcquisitionEnd() override { ended = true; }

    WaveStore waves;
    TableRowStore table;
    QBuffer recording;
    DataFileSink recorder{recording};
    KeyTestRun keyTestCore;
    std::vector<KeyTestMessage> messages;
    std::vector<int> setSizes;
    bool ended = false;

private:
    KeyTestRun::KeyMap m_keyMap;
    bool m_keyTestOn;
};

struct Pipeline
{
    Pipeline(const KeyTestRun::KeyMap &keyMap, bool keyTest) : receivers(keyMap, keyTest) {}
    std::unique_ptr<SampleSet> set = std::make_unique<SampleSet>();
    RunFlags flags;
    Receivers receivers;
};

// The simulator's stream as the reader sees it live, through the page's
// blocking hand-over to the user-interface thread.
void ReadLive(DeviceSimulator &simulator, Pipeline &live, bool prompt)
{
    const QString port = QString::fromStdString(simulator.PortPath());
    BlockingSinkAdapter adapter(live.receivers);
    FrameParser parser(*live.set, live.flags, adapter);
    LiveRun run;
    run.SetPrompt(prompt);
    QSignalSpy finished(&run, &LiveRun::finished);
    ASSERT_TRUE(run.Start(port, simulator.Config().baudRate, simulator.FrameLength(), parser));
    // Reading from the first byte on, so both readings start at frame 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.IsPortOpen(); }, kLongWaitMs));
    simulator.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !simulator.Streaming(); }, kLongWaitMs * 2));
    const uint64_t sent = simulator.GoodFramesSent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.receivers.waves.frames()->end() >= sent; }, kLongWaitMs));
    run.RequestStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, kLongWaitMs));
    EXPECT_TRUE(live.receivers.ended);
}

// The same bytes in reads of 128 frames' worth, each filled completely, as a
// busy fast link gives them.
void ReadInFullChunks(const QByteArray &stream, int frameLength, Pipeline &full)
{
    FrameParser parser(*full.set, full.flags, full.receivers);
    parser.BeginLiveRun();
    ChunkBuffer chunk(parser);
    qsizetype at = 0;
    while (at < stream.size()) {
        const int n = int(std::min<qsizetype>(chunk.ReadSize(frameLength), stream.size() - at));
        std::copy_n(reinterpret_cast<const uint8_t *>(stream.constData()) + at, n, chunk.ReadPosition());
        at += n;
        chunk.Received(n);
    }
    // Frames held back past the 128th; a cut frame at the end stays.
    for (int carried = chunk.Carried(); carried > 0; carried = chunk.Carried()) {
        chunk.Received(0);
        if (chunk.Carried() == carried)
            break;
    }
}

void ExpectSameFrames(const Receivers &live, const Receivers &full, int channels)
{
    const FrameHistory &a = *live.waves.frames();
    const FrameHistory &b = *full.waves.frames();
    ASSERT_EQ(a.begin(), b.begin());
    ASSERT_EQ(a.end(), b.end());
    for (uint64_t f = a.begin(); f < a.end(); ++f) {
        ASSERT_EQ(a.x(f), b.x(f)) << "frame " << f;
        for (int kind = 0; kind < FrameHistory::kKinds; ++kind)
            for (int slot = 0; slot < channels; ++slot)
                ASSERT_EQ(a.Value(f, kind, slot), b.Value(f, kind, slot)) << "frame " << f << " kind " << kind;
    }

    for (int e = 0; e < WaveStore::kSeriesCount; ++e) {
        const WaveStore::Series &sa = live.waves.series(e), &sb = full.waves.series(e);
        ASSERT_EQ(sa.id != 0, sb.id != 0) << "series " << e;
        if (!sa.id)
            continue;
        ASSERT_EQ(sa.history->count(), sb.history->count()) << "series " << e;
        for (uint64_t i = 0; i < sa.history->count(); ++i)
            ASSERT_EQ(sa.history->value(sa.history->begin() + i), sb.history->value(sb.history->begin() + i))
                << "series " << e << " point " << i;
    }

    ASSERT_EQ(live.table.rowCount(), full.table.rowCount());
    ASSERT_EQ(live.table.columnCount(), full.table.columnCount());
    for (uint64_t row = 0; row < live.table.rowCount(); ++row) {
        for (int column = 0; column < live.table.columnCount(); ++column) {
            int va = 0, vb = 0;
            const bool wa = live.table.cell(row, column, va), wb = full.table.cell(row, column, vb);
            ASSERT_EQ(wa, wb) << "row " << row << " column " << column;
            ASSERT_EQ(va, vb) << "row " << row << " column " << column;
        }
    }

    EXPECT_TRUE(live.recording.data() == full.recording.data()) << "recordings differ";
}

struct DeliveryCase
{
    const char *name;
    std::vector<uint8_t> slotTable;
    int baudRate;
    uint64_t frames;
    std::vector<KeyPress> presses;
    int noise;
    bool prompt = true; // someone watches: sets handed over as they come
};

void PrintTo(const DeliveryCase &c, std::ostream *os)
{
    *os << c.name;
}

class LiveDelivery : public ::testing::TestWithParam<DeliveryCase>
{
};

TEST_P(LiveDelivery, SmallSetsCarryTheSameFramesAsFullOnes)
{
    const DeliveryCase c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimulatorConfig config;
    config.slotTable = c.slotTable;
    config.frameType = 2;
    config.baseValues = {1000, 1500, 2000};
    config.thresholds = {60};
    config.noise = c.noise;
    config.baudRate = c.baudRate;
    config.presses = c.presses;
    config.maxFrames = c.frames;
    config.rawOutputPath = dir.filePath(QStringLiteral("stream.bin")).toStdString();
    auto simulator = std::make_unique<DeviceSimulator>(config);
    ASSERT_TRUE(simulator->Open());
    const int frameLength = simulator->FrameLength();

    KeyTestRun::KeyMap keyMap{};
    for (size_t i = 0; i < c.slotTable.size(); ++i)
        keyMap[i] = c.slotTable[i];
    const bool keyTest = !c.presses.empty();
    Pipeline live(keyMap, keyTest), full(keyMap, keyTest);
    ReadLive(*simulator, live, c.prompt);
    if (HasFatalFailure())
        return;
    simulator.reset(); // writes out the rest of the raw stream
    QFile raw(QString::fromStdString(config.rawOutputPath));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    ReadInFullChunks(raw.readAll(), frameLength, full);

    ASSERT_EQ(live.receivers.waves.frames()->end(), c.frames) << "every frame sent arrived";
    ExpectSameFrames(live.receivers, full.receivers, int(c.slotTable.size()));

    // Watched, the live sets are small: handed over as they come, not
    // gathered to 128. Unwatched (paused, minimised), they are gathered.
    std::vector<int> sizes = live.receivers.setSizes;
    std::sort(sizes.begin(), sizes.end());
    if (c.prompt)
        EXPECT_LE(sizes[sizes.size() / 2], 64) << "median frames per live set";
    else
        EXPECT_GE(sizes[sizes.size() / 2], 96) << "median frames per live set";
    EXPECT_LE(sizes.back(), SampleSet::kMaxSamples);

    if (keyTest) {
        const KeyTestRun &a = live.receivers.keyTestCore, &b = full.receivers.keyTestCore;
        EXPECT_FALSE(a.Running()) << "the scripted presses finish the test";
        EXPECT_FALSE(b.Running());
        ASSERT_EQ(a.Results().testedCount, int(c.slotTable.size()));
        EXPECT_EQ(a.Results().testedCount, b.Results().testedCount);
        EXPECT_EQ(a.Results().results, b.Results().results);
        EXPECT_EQ(a.Results().testedChannels, b.Results().testedChannels);
        for (int k = 0; k < a.Results().testedCount; ++k)
            EXPECT_GT(a.Results().results[k], 0) << "key " << k + 1 << " found its press";
        ASSERT_EQ(live.receivers.messages.size(), full.receivers.messages.size());
        for (size_t i = 0; i < live.receivers.messages.size(); ++i)
            EXPECT_EQ(live.receivers.messages[i].text, full.receivers.messages[i].text) << "message " << i;
        ASSERT_EQ(a.Rows().size(), b.Rows().size());
        for (size_t r = 0; r < a.Rows().size(); ++r)
            for (int col = 0; col < KeyTestRun::kColumns; ++col)
                EXPECT_EQ(a.Rows()[r][col].text, b.Rows()[r][col].text) << "row " << r << " column " << col;
    }
}

std::vector<uint8_t> AllChannels()
{
    std::vector<uint8_t> channels(32);
    for (int i = 0; i < 32; ++i)
        channels[size_t(i)] = uint8_t(i);
    return channels;
}

// Three presses of each of two keys, each long enough for a 128-sample streak
// and followed by a release of more than 150 samples. At 230,400 baud the
// frames are 30 bytes, 768 a second; a full set is 128 of them.
std::vector<KeyPress> ThreePressesEach()
{
    std::vector<KeyPress> presses;
    double at = 0.4;
    for (int slot = 0; slot < 2; ++slot) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            presses.push_back({slot, at, 0.4, 80 + 10 * attempt + slot});
            at += 0.75;
        }
    }
    return presses;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LiveDelivery,
    ::testing::Values(DeliveryCase{"ThirtyTwoChannelsFastest", AllChannels(), 2000000, 3000, {}, 25},
                      DeliveryCase{"UnwatchedGathersFullSets", AllChannels(), 2000000, 3000, {}, 25, false},
                      DeliveryCase{"KeyTestAcrossSmallSets", {3, 8}, 230400, 3900, ThreePressesEach(), 4}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
