// The frame parser on hostile input, built with AddressSanitizer and
// UndefinedBehaviorSanitizer: every chunk lies in a buffer of exactly its size,
// so any read past it is caught.

#include "acquisition/ChunkBuffer.h"
#include "acquisition/FrameLengthFromProbe.h"
#include "acquisition/FrameParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Counts the frames handed to RecordSampleSet and fails the test if any delivery to the views
// holds more than 128 samples. DisplayOn and KeyTestRunning both return true, so the parser takes
// its delivery paths to both the views and the key test.
class NullSink : public SampleSink
{
public:
    void RebuildChannelPanel(const SampleSet &) override {}
    void RecordSampleSet(const SampleSet &set) override { frames += set.sampleCount; }
    bool DisplayOn() const override { return true; }
    bool KeyTestRunning() const override { return true; }
    void DeliverToViews(const SampleSet &set) override { EXPECT_LE(set.sampleCount, 128); }
    void DeliverToKeyTest(const SampleSet &) override {}
    void AcquisitionEnd() override {}
    long frames = 0;
};

// Writes the two check bytes that the parser verifies. The check is the sum of bytes 4 through
// n+1, XORed with 0x55AA, stored high byte first at n+2 and n+3. For example, with n = 6 it sums
// bytes 4..7 and writes bytes 8 and 9 of a 10-byte frame.
void SetChecksum(Bytes &frame)
{
    const int n = frame[4];
    // A buffer shorter than n+4 bytes cannot hold the check bytes, so it is left as it is.
    if (int(frame.size()) < n + 4)
        return;
    uint32_t sum = 0;
    for (int i = 4; i <= n + 1; ++i)
        sum += frame[i];
    const uint16_t check = uint16_t(sum ^ 0x55AA);
    frame[n + 2] = uint8_t(check >> 8);
    frame[n + 3] = uint8_t(check);
}

// A frame with a random header (type, mask, N, n) and a right checksum, so
// that decoding really runs on it.
Bytes HostileFrame(std::mt19937 &random)
{
    const int n = std::uniform_int_distribution<int>(0, 255)(random);
    Bytes frame(size_t(std::max(n + 4, 5))); // the length byte is there even when n is 0
    for (auto &b : frame)
        b = uint8_t(random());
    frame[0] = 0x55;
    frame[1] = 0xAA;
    frame[2] = 0x55;
    frame[3] = 0xAA;
    frame[4] = uint8_t(n);
    // The count drawn from 30..255 lies on both sides of 32, the limit the first test checks
    // channelCount against.
    if (n > 11 && random() % 2)
        frame[11] = uint8_t(std::uniform_int_distribution<int>(30, 255)(random)); // slot counts past 32
    // One frame in four keeps random check bytes, so the mismatch path runs as well as the
    // decoding path.
    if (random() % 4 != 0)
        SetChecksum(frame);
    return frame;
}

// Members are initialised in declaration order, so set, flags and sink already exist when the
// parser takes them. The lambda gives stream facts for odd ids and none for even ids.
struct Harness
{
    std::unique_ptr<SampleSet> set = std::make_unique<SampleSet>();
    RunFlags flags;
    NullSink sink;
    FrameParser parser{*set, flags, sink, [](int32_t id) {
                           return id % 2 ? std::optional<ChipTable::StreamFacts>({int32_t(id % 3), 25, 20})
                                         : std::nullopt;
                       }};

    // The copy sits in a heap block of exactly bytes.size() bytes, so AddressSanitizer reports a
    // read of even one byte past the chunk. An empty vector gives a zero-length block. The
    // consumed count must lie in 0..size.
    void Parse(const Bytes &bytes)
    {
        auto exact = std::make_unique<uint8_t[]>(bytes.size() + 0); // exactly sized
        std::copy(bytes.begin(), bytes.end(), exact.get());
        const int consumed = parser.ParseChunk(exact.get(), int(bytes.size()));
        ASSERT_GE(consumed, 0);
        ASSERT_LE(consumed, int(bytes.size()));
    }
};

TEST(ParserBadInput, RandomBytesAndHostileFramesNeverReadPastTheChunk)
{
    std::mt19937 random(12345);
    Harness h;
    for (int round = 0; round < 3000; ++round) {
        // Rounds 0, 50, 100 and so on start a new run, so a first frame of any type is met again.
        if (round % 50 == 0)
            h.parser.BeginLiveRun(); // new runs: first frames of any type
        Bytes chunk;
        // Zero parts gives an empty chunk.
        const int parts = std::uniform_int_distribution<int>(0, 6)(random);
        for (int p = 0; p < parts; ++p) {
            if (random() % 3 == 0) {
                const int garbage = std::uniform_int_distribution<int>(0, 40)(random);
                for (int g = 0; g < garbage; ++g)
                    chunk.push_back(uint8_t(random() % 4 == 0 ? 0x55 : random()));
            } else {
                const Bytes f = HostileFrame(random);
                chunk.insert(chunk.end(), f.begin(), f.end());
            }
        }
        // Cut the chunk anywhere, also inside a frame or its sync.
        if (!chunk.empty() && random() % 2)
            chunk.resize(std::uniform_int_distribution<size_t>(0, chunk.size())(random));
        h.Parse(chunk);
        // Slot counts up to 255 must never push the channel count past 32.
        EXPECT_LE(h.set->channelCount, 32);
    }
}

TEST(ParserBadInput, EveryPrefixOfAFrameAndShortLengths)
{
    std::mt19937 random(99);
    Harness h;
    for (int k = 0; k < 200; ++k) {
        const Bytes frame = HostileFrame(random);
        // Every prefix is parsed, from 0 bytes up to the whole frame.
        for (size_t len = 0; len <= frame.size(); ++len)
            h.Parse(Bytes(frame.begin(), frame.begin() + long(len)));
    }
    for (int n = 0; n < 3; ++n) {
        h.parser.BeginLiveRun();
        // Length bytes of 0, 1 and 2, cut at each length from the bare sync up to 8 bytes.
        for (size_t len = 4; len <= 8; ++len) {
            Bytes tiny{0x55, 0xAA, 0x55, 0xAA, uint8_t(n), 0x00, 0x07, 0x00};
            tiny.resize(len);
            h.Parse(tiny);
        }
    }
    h.parser.ParseChunk(nullptr, 0); // a zero-length chunk
    EXPECT_EQ(h.set->sampleCount, 0);
}

TEST(ParserBadInput, ChunkBufferUnderRandomStreamsAndReadSizes)
{
    std::mt19937 random(2024);
    Harness h;
    ChunkBuffer chunk(h.parser);
    h.parser.BeginLiveRun();
    for (int round = 0; round < 5000; ++round) {
        // The range −5..300 covers negative and zero lengths and lengths past the largest frame of
        // 259 bytes.
        const int frameLength = std::uniform_int_distribution<int>(-5, 300)(random);
        const int want = chunk.ReadSize(frameLength);
        ASSERT_GE(want, 1);
        ASSERT_LE(chunk.Carried() + want, ChunkBuffer::kCapacity);
        Bytes bytes;
        // Each pass stops early one time in eight, so a read can return fewer bytes than asked, or
        // none.
        while (int(bytes.size()) < want && random() % 8 != 0) {
            const Bytes f = HostileFrame(random);
            bytes.insert(bytes.end(), f.begin(), f.end());
        }
        // Truncating to the asked size can cut a frame, which the buffer must carry into the next
        // read.
        bytes.resize(std::min<size_t>(bytes.size(), size_t(want)));
        std::copy(bytes.begin(), bytes.end(), chunk.ReadPosition());
        chunk.Received(int(bytes.size()));
    }
}

TEST(ParserBadInput, ProbeBufferOfAnySize)
{
    std::mt19937 random(5);
    for (int size = 0; size <= kProbeBufferBytes; ++size) {
        auto bytes = std::make_unique<uint8_t[]>(size_t(size) + 0);
        for (int i = 0; i < size; ++i)
            bytes[i] = (random() % 2) ? 0x55 : 0xAA;
        const int length = FrameLengthFromProbe(bytes.get(), size);
        // The largest frame is 255 + 4 = 259 bytes, since the length byte is at most 255.
        EXPECT_TRUE(length == 0 || (length >= 4 && length <= 259));
    }
}

} // namespace
