/*
 * Tests the frame parser and the chunk buffer that feeds it, encoding frames with the simulator's
 * encoder and checking what reaches a SampleSet and which events reach a recording sink. The
 * parser finds each sync and checks the frame's declared length and checksum. The first frame of a
 * live run fixes the run's type fields and channel list. The parser returns how many bytes it
 * consumed, and ChunkBuffer carries the rest in front of the next read. Types above 3 ask a chip
 * lookup for stream facts, and BeginLiveRun restarts numbering and the once-per-run panel rebuild.
 */
#include "RecordingSink.h"

#include "FrameEncoder.h"
#include "acquisition/ChunkBuffer.h"
#include "acquisition/FrameLengthFromProbe.h"
#include "acquisition/FrameParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

// The example frame: type 2, channels 3 and 8, base 1000/2000, current
// 990/1995, thresholds 20/30, checksum 0x5679.
const Bytes kExampleFrame = {0x55, 0xAA, 0x55, 0xAA, 0x1A, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x02, 0x03, 0x08, 0x03,
                             0xE8, 0x07, 0xD0, 0x03, 0xDE, 0x07, 0xCB, 0x00, 0x14, 0x00, 0x1E, 0x00, 0x00, 0x56, 0x79};

// Encodes a frame through the encoder. A zero mask marks every slot active, so the default
// two-slot table gets mask 0b11, and types that carry thresholds get 20 for each channel.
Bytes Frame(int type, std::vector<uint16_t> base, std::vector<uint16_t> current, std::vector<uint8_t> slotTable = {3, 8},
            uint32_t mask = 0, uint16_t chipId = 0)
{
    FrameSpec spec;
    spec.frameType = type;
    spec.slotTable = std::move(slotTable);
    spec.slotMask = mask ? mask : (1u << spec.slotTable.size()) - 1u;
    spec.base = std::move(base);
    spec.current = std::move(current);
    if (FrameTypeCarriesThresholds(type))
        spec.thresholds.assign(spec.base.size(), 20);
    spec.chipId = chipId;
    return EncodeFrame(spec);
}

// Joins byte runs in order, so that frames, garbage and split points can be laid out as one
// stream.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class FrameParserTest : public ::testing::Test
{
protected:
    // The parser is built from references to set, flags and sink, so these members are declared
    // above it and constructed first.
    std::unique_ptr<SampleSet> set = std::make_unique<SampleSet>();
    RunFlags flags;
    RecordingSink sink;
    std::optional<ChipTable::StreamFacts> chip; // what the catalogue answers
    // Stays -1 unless the parser calls the lookup, which records the identifier it was asked for.
    int32_t askedChipId = -1;
    // Chip lookups go to this lambda. It records the identifier and answers with chip as it stands
    // at call time, so a test may set chip after the parser is built.
    FrameParser parser{*set, flags, sink, [this](int32_t id) {
                           askedChipId = id;
                           return chip;
                       }};

    void SetUp() override { parser.BeginLiveRun(); }
    // Returns how many bytes the parser consumed; any bytes past that count are left for the
    // caller to pass again.
    int Parse(const Bytes &bytes) { return parser.ParseChunk(bytes.data(), int(bytes.size())); }
};

TEST_F(FrameParserTest, ExampleFrameConfiguresTheRunAndIsDelivered)
{
    FrameSpec example;
    example.slotMask = 0x3;
    example.slotTable = {3, 8};
    example.base = {1000, 2000};
    example.current = {990, 1995};
    example.thresholds = {20, 30};
    ASSERT_EQ(EncodeFrame(example), kExampleFrame) << "the simulator encodes the example byte for byte";
    // Set to 7 beforehand, so the later check for 20 shows that the frame's thresholds overwrote
    // it.
    set->deviceThresholds[0] = 7;

    EXPECT_EQ(Parse(kExampleFrame), int(kExampleFrame.size()));

    EXPECT_EQ(set->channelCount, 2);
    EXPECT_EQ(set->channelNumbers[0], 3);
    EXPECT_EQ(set->channelNumbers[1], 8);
    EXPECT_EQ(set->differenceMode, 1);
    EXPECT_EQ(set->compareValue, 30);
    EXPECT_EQ(set->minimumThreshold, 30);
    EXPECT_EQ(set->keyTestAllowed, 1);
    EXPECT_EQ(set->thresholdsPresent, 1);
    EXPECT_EQ(set->sampleCount, 1);
    EXPECT_EQ(set->sampleNumbers[0], 0u);
    EXPECT_EQ(set->sampleCounter, 1u);
    EXPECT_EQ(set->baseValues[1][0], 2000);
    EXPECT_EQ(set->currentValues[1][0], 1995);
    EXPECT_EQ(set->differenceValues[0][0], -10);
    EXPECT_EQ(set->differenceValues[1][0], -5);
    EXPECT_EQ(set->deviceThresholds[0], 20);
    EXPECT_EQ(set->deviceThresholds[1], 30);
    // The panel is rebuilt before anyone else sees the set; the key test is off.
    EXPECT_EQ(sink.Events(), (std::vector<std::string>{"rebuild", "record", "views"}));
    EXPECT_FALSE(flags.panelRefresh);
    EXPECT_FALSE(flags.firstFrame);
}

// With the display off and a key test running, a frame is recorded and sent to the key test but
// not to the views. A chunk with no frame adds no event. A second BeginLiveRun rebuilds the panel
// again and restarts numbering at 0.
TEST_F(FrameParserTest, DeliveriesFollowTheSwitchesAndThePanelIsRebuiltOncePerRun)
{
    Parse(kExampleFrame);
    sink.displayOn = false;
    sink.keyTestRunning = true;
    Parse(kExampleFrame);
    sink.displayOn = true;
    Parse(Bytes{0x00, 0x11}); // no frame: nothing at all
    Parse(kExampleFrame);
    parser.BeginLiveRun();
    Parse(kExampleFrame);
    EXPECT_EQ(sink.Events(), (std::vector<std::string>{"rebuild", "record", "views",            //
                                                       "record", "keytest",                      //
                                                       "record", "views", "keytest",             //
                                                       "rebuild", "record", "views", "keytest"}));
    EXPECT_EQ(set->sampleNumbers[0], 0u) << "a new run numbers from 0";
}

TEST_F(FrameParserTest, GoodFramesAmidGarbageAreNumberedOnFromTheCounter)
{
    Parse(kExampleFrame);
    const Bytes chunk = Concat({{0x00, 0x55, 0xAA, 0x13}, Frame(2, {1, 2}, {3, 4}), {0x55, 0x55, 0xAA, 0x07},
                                Frame(2, {5, 6}, {7, 8}), {0xAA, 0x55}});
    // The last two bytes could still begin a sync: they are kept for the next chunk.
    EXPECT_EQ(Parse(chunk), int(chunk.size()) - 1);
    // The example frame already moved the counter to 1, so these two frames are numbered 1 and 2
    // even though garbage sits between them.
    ASSERT_EQ(set->sampleCount, 2);
    EXPECT_EQ(set->sampleNumbers[0], 1u);
    EXPECT_EQ(set->sampleNumbers[1], 2u);
    EXPECT_EQ(set->baseValues[0][1], 5);
    EXPECT_EQ(set->currentValues[1][1], 8);
}

TEST_F(FrameParserTest, BadChecksumSkipsExactlyTheDeclaredLengthEvenOverAGoodSync)
{
    // A frame whose slot table hides a complete good frame, with its checksum off by one.
    const Bytes hidden = Frame(2, {111, 111}, {111, 111});
    // The hidden frame fills the slot table of an outer frame with mask 0x3. Flipping the low bit
    // of the outer checksum makes the parser skip the outer frame's full declared length, stepping
    // over the hidden sync, so only the trailing frame becomes a sample.
    Bytes bad = Frame(2, {1000, 2000}, {990, 1995}, hidden, 0x3);
    bad.back() ^= 0x01;
    const Bytes chunk = Concat({bad, Frame(2, {5, 6}, {7, 8})});
    EXPECT_EQ(Parse(chunk), int(chunk.size()));
    ASSERT_EQ(set->sampleCount, 1);
    EXPECT_EQ(set->baseValues[0][0], 5) << "the hidden frame was not taken";
}

TEST_F(FrameParserTest, FirstFrameFoundDecidesTheRunTypeEvenWithABadChecksum)
{
    // The type 0 frame fails its checksum yet still sets difference mode 0. The type 2 frame after
    // it is therefore read as base minus current: 10 - 4 = 6.
    Bytes first = Frame(0, {1, 1}, {2, 2});
    first.back() ^= 0xFF;
    Parse(Concat({first, Frame(2, {10, 10}, {4, 4})}));
    EXPECT_EQ(set->differenceMode, 0);
    EXPECT_EQ(set->keyTestAllowed, 0);
    EXPECT_EQ(set->thresholdsPresent, 0);
    ASSERT_EQ(set->sampleCount, 1);
    EXPECT_EQ(set->differenceValues[0][0], 6) << "base - current, as type 0 says";
}

// One row per frame type: whether the chip lookup finds a chip, and the run fields and difference
// expected after one frame.
struct TypeCase
{
    int type;
    bool chipKnown;
    int32_t differenceMode, compareValue, minimumThreshold, thresholdsPresent, keyTestAllowed;
    int16_t difference; // base 100, current 90
};

class FrameTypeTest : public FrameParserTest, public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(FrameTypeTest, TypeTableSetsTheRunFields)
{
    const TypeCase c = GetParam();
    // Values of an earlier run, kept where the type does not set them.
    set->differenceMode = 77;
    set->compareValue = 66;
    set->minimumThreshold = 55;
    set->deviceThresholds[0] = 44;
    set->differenceValues[0][0] = 33;
    if (c.chipKnown)
        chip = ChipTable::StreamFacts{0, 25, 20}; // VidType 0, DifferCompValue 25, Threshold_Min 20

    // Chip identifier 0x1234 is encoded so that types above 3 have something to look up; with mask
    // 0 the single slot 5 is active.
    Parse(Frame(c.type, {100}, {90}, {5}, 0, 0x1234));

    EXPECT_EQ(set->differenceMode, c.differenceMode);
    EXPECT_EQ(set->compareValue, c.compareValue);
    EXPECT_EQ(set->minimumThreshold, c.minimumThreshold);
    EXPECT_EQ(set->thresholdsPresent, c.thresholdsPresent);
    EXPECT_EQ(set->keyTestAllowed, c.keyTestAllowed);
    EXPECT_EQ(set->differenceValues[0][0], c.difference);
    EXPECT_EQ(set->deviceThresholds[0], c.thresholdsPresent ? 20 : 44) << "thresholds read only when present";
    if (c.type > 3)
        EXPECT_EQ(askedChipId, 4660) << "chip identifier 0x12 0x34 looked up as 4660";
    else
        EXPECT_EQ(askedChipId, -1);
}

// Type 0 gives 100 - 90 = 10 and type 1 gives 90 - 100 = -10. Type 5 with a known chip takes
// compare value 25 and minimum 20 from the chip.
INSTANTIATE_TEST_SUITE_P(Types, FrameTypeTest,
                         ::testing::Values(TypeCase{0, false, 0, 66, 55, 0, 0, 10},
                                           TypeCase{1, false, 1, 66, 55, 0, 0, -10},
                                           TypeCase{2, false, 1, 30, 30, 1, 1, -10},
                                           TypeCase{3, false, 0, 9, 9, 1, 1, 10},
                                           TypeCase{5, true, 0, 25, 20, 1, 1, 10},
                                           // Unknown chip: the chip fields stay; mode 77 writes no difference.
                                           TypeCase{5, false, 77, 66, 55, 1, 1, 33}));

// Uses the real catalogue. Two chips share identifier 4660, and the one stored under AB7 wins over
// ZX1 because it comes first in key order, even though it was stored second.
TEST(FrameParserChipTable, TypeAboveThreeTakesTheFirstChipInKeyOrder)
{
    ChipTable &table = ChipTable::instance();
    table.clear();
    ChipDefinition other;
    other.ChipID = 4660;
    other.VidType = 1;
    other.DifferCompValue = 99;
    other.Threshold_Min = 98;
    ChipDefinition first = other;
    first.VidType = 0;
    first.DifferCompValue = 25;
    first.Threshold_Min = 20;
    table.store("ZX1", other);
    table.store("AB7", first);
    auto set = std::make_unique<SampleSet>();
    RunFlags flags;
    RecordingSink sink;
    FrameParser parser(*set, flags, sink); // the catalogue itself
    parser.BeginLiveRun();
    const Bytes frame = Frame(5, {100}, {90}, {5}, 0, 0x1234);
    parser.ParseChunk(frame.data(), int(frame.size()));
    // The shared catalogue is emptied again so that later tests start without these chips.
    table.clear();
    EXPECT_EQ(set->differenceMode, 0);
    EXPECT_EQ(set->compareValue, 25);
    EXPECT_EQ(set->minimumThreshold, 20);
}

struct WrapCase
{
    int type; // 0: base - current, 1: current - base
    uint16_t base, current;
    int16_t difference;
};

class WrapTest : public FrameParserTest, public ::testing::WithParamInterface<WrapCase>
{
};

TEST_P(WrapTest, DifferencesWrapIn16Bits)
{
    const WrapCase c = GetParam();
    Parse(Frame(c.type, {c.base}, {c.current}, {0}));
    EXPECT_EQ(set->differenceValues[0][0], c.difference);
}

// Differences are taken in 16 bits. 0 - 0x8001 is -32769, which wraps to 0x7FFF; 0 - 0xFFFF is
// -65535, which wraps to 1.
INSTANTIATE_TEST_SUITE_P(Wrap, WrapTest,
                         ::testing::Values(WrapCase{0, 0x0001, 0x0003, -2}, WrapCase{0, 0x0000, 0x8001, 0x7FFF},
                                           WrapCase{1, 0x0003, 0x0001, -2}, WrapCase{1, 0x8001, 0x0000, 0x7FFF},
                                           WrapCase{1, 0xFFFF, 0x0000, 1}));

TEST_F(FrameParserTest, SlotMaskPicksTheChannelsAndTheListIsBuiltOncePerRun)
{
    // Mask 0x25 sets bits 0, 2 and 5, which pick slots 7, 9 and 12 from the six-slot table.
    Parse(Frame(0, {1, 2, 3}, {1, 2, 3}, {7, 8, 9, 10, 11, 12}, 0x25));
    ASSERT_EQ(set->channelCount, 3);
    EXPECT_EQ((std::vector<int>{set->channelNumbers[0], set->channelNumbers[1], set->channelNumbers[2]}),
              (std::vector<int>{7, 9, 12}));
    Parse(Frame(0, {1, 2, 3}, {1, 2, 3}, {20, 21, 22}, 0x7));
    EXPECT_EQ(set->channelNumbers[0], 7) << "a later frame does not change the list";
    // The sink still holds only the first frame's list.
    EXPECT_EQ(sink.channels, (std::vector<uint8_t>{7, 9, 12}));
}

TEST_F(FrameParserTest, SlotsPastThe32ndAreNeverActive)
{
    // Forty slots numbered 100 to 139, with all 32 mask bits set. Only the first 32 slots become
    // channels, the last of them being 131.
    std::vector<uint8_t> slotTable(40);
    for (int i = 0; i < 40; ++i)
        slotTable[i] = uint8_t(100 + i);
    Parse(Frame(0, std::vector<uint16_t>(32, 1), std::vector<uint16_t>(32, 2), slotTable, 0xFFFFFFFF));
    ASSERT_EQ(set->channelCount, 32);
    EXPECT_EQ(set->channelNumbers[31], 131);
    EXPECT_EQ(set->sampleCount, 1);
}

TEST_F(FrameParserTest, FrameTooShortForItsFieldsIsNotDelivered)
{
    // "55 AA 55 AA 00" passes its checksum (an empty sum against 55 AA) but holds nothing.
    const Bytes chunk = Concat({{0x55, 0xAA, 0x55, 0xAA, 0x00, 0x00, 0x00}, Frame(0, {1}, {2}, {4})});
    EXPECT_EQ(Parse(chunk), int(chunk.size()));
    EXPECT_EQ(set->sampleCount, 1);
    // A good checksum over a frame that declares three channels but carries one.
    Bytes shortFrame = Frame(0, {1}, {2}, {4, 5, 6}, 0x1);
    parser.BeginLiveRun();
    shortFrame[10] = 0x07; // mask now says three active slots
    // The checksum is recomputed as done here: bytes from the length byte at index 4 up to n + 1
    // are summed, XORed with 0x55AA, and stored high byte first in the next two bytes. This lets
    // the altered mask still pass the check.
    uint32_t sum = 0;
    const int n = shortFrame[4];
    for (int i = 4; i <= n + 1; ++i)
        sum += shortFrame[i];
    shortFrame[n + 2] = uint8_t((sum ^ 0x55AA) >> 8);
    shortFrame[n + 3] = uint8_t(sum ^ 0x55AA);
    Parse(shortFrame);
    EXPECT_EQ(set->sampleCount, 0);
    EXPECT_EQ(set->channelCount, 0) << "no channel list from a frame that was rejected";
}

TEST_F(FrameParserTest, FramesPastThe128thGoWithTheNextChunk)
{
    // 129 frames go into one chunk. The parser stops after 128 and returns 128 × 30 bytes, leaving
    // the last frame unconsumed.
    Bytes chunk;
    for (int i = 0; i < 129; ++i)
        chunk = Concat({chunk, Frame(2, {uint16_t(i), 0}, {0, 0})});
    const int frameLength = int(kExampleFrame.size());
    EXPECT_EQ(Parse(chunk), 128 * frameLength);
    EXPECT_EQ(set->sampleCount, 128);
    EXPECT_EQ(set->sampleNumbers[127], 127u);

    // The unconsumed 129th frame is passed again at the head of the next chunk. It becomes sample
    // 128 with base 128, and the new frame follows it.
    const Bytes next = Concat({Bytes(chunk.end() - frameLength, chunk.end()), Frame(2, {500, 0}, {0, 0})});
    Parse(next);
    ASSERT_EQ(set->sampleCount, 2);
    EXPECT_EQ(set->sampleNumbers[0], 128u);
    EXPECT_EQ(set->baseValues[0][0], 128);
    EXPECT_EQ(set->baseValues[0][1], 500);
}

TEST_F(FrameParserTest, CutFrameIsDeliveredOnceWithTheNextChunk)
{
    const Bytes a = Frame(2, {1, 1}, {1, 1});
    const Bytes b = Frame(2, {2, 2}, {2, 2});
    const Bytes stream = Concat({a, b});
    // Forty bytes hold all of frame a and the first ten bytes of b. Only a's 30 bytes are
    // consumed, and b is parsed once, when the next chunk starts at it.
    EXPECT_EQ(Parse(Bytes(stream.begin(), stream.begin() + 40)), int(a.size()));
    EXPECT_EQ(set->sampleCount, 1);
    Parse(Bytes(stream.begin() + int(a.size()), stream.end()));
    ASSERT_EQ(set->sampleCount, 1);
    EXPECT_EQ(set->baseValues[0][0], 2);
    EXPECT_EQ(set->sampleNumbers[0], 1u);
}

// Any way the reads cut the stream, the chunk buffer delivers every good frame
// once, in order, numbered without gaps.
TEST(ChunkBufferTest, EveryFrameOnceWhereverTheReadsEnd)
{
    // A fixed seed keeps the read sizes the same from run to run.
    std::mt19937 random(7);
    Bytes stream;
    const int frames = 600;
    for (int i = 0; i < frames; ++i) {
        stream = Concat({stream, Frame(2, {uint16_t(i), uint16_t(i * 3)}, {uint16_t(i + 1), 9})});
        if (i % 7 == 0)
            stream = Concat({stream, {0x55, 0xAA, 0x13, 0x55}}); // garbage that looks like a sync's start
    }
    for (int maxRead : {1, 3, 29, 31, 300, 5000}) {
        auto set = std::make_unique<SampleSet>();
        RunFlags flags;
        RecordingSink sink;
        FrameParser parser(*set, flags, sink, [](int32_t) { return std::nullopt; });
        parser.BeginLiveRun();
        ChunkBuffer chunk(parser);
        std::uniform_int_distribution<int> size(1, maxRead);
        size_t at = 0;
        while (at < stream.size()) {
            // Each read is capped by the random size, by ReadSize for a 30-byte frame length, and
            // by what remains of the stream. It is then written at ReadPosition and reported
            // through Received.
            const int want = std::min({size(random), chunk.ReadSize(30), int(stream.size() - at)});
            std::copy_n(stream.begin() + at, want, chunk.ReadPosition());
            chunk.Received(want);
            at += size_t(want);
        }
        const auto got = sink.Frames();
        ASSERT_EQ(int(got.size()), frames) << "reads of up to " << maxRead;
        for (int i = 0; i < frames; ++i) {
            ASSERT_EQ(got[i].sampleNumber, uint32_t(i));
            ASSERT_EQ(got[i].base[0], uint16_t(i));
        }
        // No single delivery may carry more than 128 samples, whatever the read size.
        for (int count : sink.sampleCounts)
            EXPECT_LE(count, 128);
    }
}

// A good frame that lists no channel, first in a run, then a normal frame:
// whatever the split, only the normal frame is a sample, numbered 0, and the
// panel is built once, from its channels.
TEST(ChunkBufferTest, FirstFrameWithoutChannelsGivesTheSameRunWhateverTheSplit)
{
    const Bytes empty = {0x55, 0xAA, 0x55, 0xAA, 0x0C, 0x00, 0x02, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x55, 0xA4};
    const Bytes stream = Concat({empty, kExampleFrame});
    // Every split from 0 to the full length is tried, including an empty first read and an empty
    // second read.
    for (size_t split = 0; split <= stream.size(); ++split) {
        auto set = std::make_unique<SampleSet>();
        // Values left from an earlier run that no frame of this one carries.
        for (int c = 0; c < SampleSet::kMaxChannels; ++c)
            set->baseValues[c][0] = set->currentValues[c][0] = 0x7777;
        RunFlags flags;
        RecordingSink sink;
        FrameParser parser(*set, flags, sink, [](int32_t) { return std::nullopt; });
        parser.BeginLiveRun();
        ChunkBuffer chunk(parser);
        for (const auto &[from, to] : {std::pair{size_t(0), split}, std::pair{split, stream.size()}}) {
            std::copy(stream.begin() + long(from), stream.begin() + long(to), chunk.ReadPosition());
            chunk.Received(int(to - from));
        }
        const auto got = sink.Frames();
        ASSERT_EQ(got.size(), 1u) << "split at " << split;
        EXPECT_EQ(got[0].sampleNumber, 0u) << "split at " << split;
        EXPECT_EQ(got[0].base, (std::vector<uint16_t>{1000, 2000})) << "split at " << split;
        EXPECT_EQ(got[0].current, (std::vector<uint16_t>{990, 1995})) << "split at " << split;
        // The frame without channels must cause no rebuild; the panel is built only from the
        // example frame's channels 3 and 8.
        EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), "rebuild"), 1) << "split at " << split;
        EXPECT_EQ(sink.channels, (std::vector<uint8_t>{3, 8})) << "split at " << split;
    }
}

// For each probed length tried, ReadSize asks for 128 frames of 259 bytes, which is a length byte
// of 255 plus four, less whatever is already carried.
TEST(ChunkBufferTest, ReadsAskFor128LargestFramesLessWhatIsCarried)
{
    auto set = std::make_unique<SampleSet>();
    RunFlags flags;
    RecordingSink sink;
    FrameParser parser(*set, flags, sink);
    ChunkBuffer chunk(parser);
    // Whatever the probe learned: 4 is what "55 AA 55 AA 00" makes it learn.
    for (int probed : {0, 4, 30, 56, 259})
        EXPECT_EQ(chunk.ReadSize(probed), 259 * 128) << probed;
    const Bytes head(kExampleFrame.begin(), kExampleFrame.begin() + 10);
    std::copy(head.begin(), head.end(), chunk.ReadPosition());
    chunk.Received(int(head.size()));
    // The ten bytes of a frame head are kept as carried, so the next read asks for ten bytes
    // fewer.
    EXPECT_EQ(chunk.Carried(), 10);
    EXPECT_EQ(chunk.ReadSize(56), 259 * 128 - 10);
}

// A frame's length is its length byte plus four. A sync at 256 leaves its length byte past the
// buffer, so the result is 0. A sync at 255 with 52 gives 56. The example head copied in at 3
// comes first and gives 30, but within 7 bytes that head is incomplete, so the result is 0.
TEST(FrameLengthFromProbeTest, TakesTheFirstSyncWhoseLengthByteWasRead)
{
    uint8_t buffer[kProbeBufferBytes] = {};
    const uint8_t sync[] = {0x55, 0xAA, 0x55, 0xAA};
    std::copy_n(sync, 4, buffer + 256);
    EXPECT_EQ(FrameLengthFromProbe(buffer, kProbeBufferBytes), 0) << "no length byte after a sync at 256";
    std::copy_n(sync, 4, buffer + 255);
    buffer[259] = 52;
    EXPECT_EQ(FrameLengthFromProbe(buffer, kProbeBufferBytes), 56);
    std::copy_n(kExampleFrame.begin(), 5, buffer + 3);
    EXPECT_EQ(FrameLengthFromProbe(buffer, kProbeBufferBytes), 30);
    EXPECT_EQ(FrameLengthFromProbe(buffer, 7), 0) << "only the bytes that arrived count";
}

} // namespace
