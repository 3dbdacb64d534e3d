#include "FrameParser.h"

#include <algorithm>
#include <bit>

namespace {

inline uint16_t be16(const uint8_t *p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

inline uint32_t be32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// True when the `size` bytes (at most 4) agree with the start of the sync.
inline bool matchesSyncPrefix(const uint8_t *p, int size)
{
    for (int i = 0; i < size; ++i) {
        if (p[i] != FrameFormat::kSync[i])
            return false;
    }
    return true;
}

} // namespace

bool FrameChecksumOk(const uint8_t *frame, int n)
{
    uint32_t sum = 0;
    for (int i = 4; i <= n + 1; ++i) // empty when n is below 3
        sum += frame[i];
    return uint16_t(sum) == uint16_t(be16(frame + n + 2) ^ FrameFormat::kChecksumMask);
}

FrameParser::FrameParser(SampleSet &set, RunFlags &flags, SampleSink &sink, ChipLookup chips)
    : m_set(set), m_flags(flags), m_sink(sink), m_chips(std::move(chips))
{
    if (!m_chips)
        m_chips = [](int32_t id) { return ChipTable::instance().findByChipId(id); };
}

void FrameParser::BeginLiveRun()
{
    m_set.channelCount = 0;
    m_set.sampleCounter = 0;
    m_set.sampleCount = 0;
    m_flags.firstFrame = true;
    m_flags.panelRefresh = true;
}

int FrameParser::ParseChunk(const uint8_t *data, int count)
{
    m_set.sampleCount = 0;
    int p = 0;
    // Counted here and added once per chunk, so the loop stays as fast.
    uint64_t skipped = 0, badChecksum = 0;
    while (p < count) {
        const int available = count - p;
        if (data[p] != 0x55 || !matchesSyncPrefix(data + p, std::min(4, available))) {
            ++p;
            ++skipped;
            continue;
        }
        if (available < 5)
            break; // the sync or its length byte continues in the next chunk
        const uint8_t *frame = data + p;
        const int n = frame[4];
        // A frame shorter than 7 bytes still has its type byte read, as the
        // first frame of a run is judged by it whatever its length.
        if (available < std::max(n + 4, 7))
            break; // cut by the chunk's end: finished by the next chunk

        if (m_flags.firstFrame) {
            // Before the checksum test: the first frame found decides the run's
            // type even when its checksum is bad.
            m_flags.firstFrame = false;
            ApplyFrameType(frame, n);
        }
        p += n + 4; // a bad frame is skipped by its declared length
        if (!FrameChecksumOk(frame, n)) {
            ++badChecksum;
            continue;
        }
        if (!DecodeFrame(frame, n))
            continue;
        if (m_set.sampleCount == SampleSet::kMaxSamples)
            break; // the rest goes with the next chunk
    }
    if (m_health) {
        constexpr auto relaxed = std::memory_order_relaxed;
        m_health->skippedBytes.fetch_add(skipped, relaxed);
        m_health->badChecksumFrames.fetch_add(badChecksum, relaxed);
        m_health->goodFrames.fetch_add(uint64_t(m_set.sampleCount), relaxed);
    }
    if (m_set.sampleCount > 0)
        Deliver();
    return p;
}

void FrameParser::ApplyFrameType(const uint8_t *frame, int n)
{
    SampleSet &s = m_set;
    s.frameType = frame[6];
    s.chipId = be16(frame + n);
    switch (frame[6]) {
    case 0:
        s.differenceMode = 0;
        s.keyTestAllowed = 0;
        s.thresholdsPresent = 0;
        break;
    case 1:
        s.differenceMode = 1;
        s.keyTestAllowed = 0;
        s.thresholdsPresent = 0;
        break;
    case 2:
        s.differenceMode = 1;
        s.keyTestAllowed = 1;
        s.thresholdsPresent = 1;
        s.compareValue = 30;
        s.minimumThreshold = 30;
        break;
    case 3:
        s.differenceMode = 0;
        s.keyTestAllowed = 1;
        s.thresholdsPresent = 1;
        s.compareValue = 9;
        s.minimumThreshold = 9;
        break;
    default: {
        const int32_t chipId = be16(frame + n); // unsigned 16-bit, compared as 32-bit
        if (const auto chip = m_chips(chipId)) {
            s.differenceMode = chip->VidType;
            s.compareValue = chip->DifferCompValue;
            s.minimumThreshold = chip->Threshold_Min;
        }
        s.keyTestAllowed = 1;
        s.thresholdsPresent = 1;
        break;
    }
    }
}

// Decodes one frame with a good checksum into the next sample. A frame too
// short to hold the fields it declares is rejected rather than read past its
// end, which would deliver bytes of the following frame as values; so is a
// frame without channels while the run has none.
bool FrameParser::DecodeFrame(const uint8_t *frame, int n)
{
    if (n < FrameFormat::kHeaderBytes)
        return false;
    SampleSet &s = m_set;
    const int slotCount = frame[11];
    const uint32_t mask = be32(frame + 7);
    const bool buildList = s.channelCount == 0;
    int channels = s.channelCount;
    if (buildList) {
        // Only slots 0 to 31 can be active: the mask has 32 bits.
        const int visible = std::min(slotCount, SampleSet::kMaxChannels);
        const uint32_t visibleMask = visible == 32 ? mask : (mask & ((1u << visible) - 1u));
        channels = std::popcount(visibleMask);
    }
    // A frame that lists no channel carries no value. Taken as the run's first
    // sample it would leave the channel list to a later frame, and sample 0
    // would show values no frame carried, or none, depending on where the
    // reads split the stream. So the run's samples start with its first frame
    // that lists a channel.
    if (channels == 0)
        return false;
    const int k = s.thresholdsPresent == 1 ? 3 : 2;
    if (FrameFormat::kHeaderBytes + slotCount + 2 * k * channels > n)
        return false;

    if (buildList) {
        int c = 0;
        for (int i = 0; i < std::min(slotCount, SampleSet::kMaxChannels); ++i) {
            if (mask & (1u << i))
                s.channelNumbers[c++] = frame[12 + i];
        }
        s.channelCount = uint8_t(c);
    }

    const int sample = s.sampleCount;
    const uint8_t *base = frame + FrameFormat::kHeaderBytes + slotCount;
    const uint8_t *current = base + 2 * channels;
    const uint8_t *threshold = current + 2 * channels;
    const int mode = s.differenceMode;
    for (int j = 0; j < channels; ++j) {
        const uint16_t b = be16(base + 2 * j);
        const uint16_t c = be16(current + 2 * j);
        s.baseValues[j][sample] = b;
        s.currentValues[j][sample] = c;
        if (mode == 0)
            s.differenceValues[j][sample] = int16_t(uint16_t(b - c));
        else if (mode == 1)
            s.differenceValues[j][sample] = int16_t(uint16_t(c - b));
        if (k == 3)
            s.deviceThresholds[j] = be16(threshold + 2 * j);
    }
    s.sampleNumbers[sample] = s.sampleCounter++;
    s.sampleCount = sample + 1;
    return true;
}

void FrameParser::Deliver()
{
    if (m_flags.panelRefresh) {
        m_sink.RebuildChannelPanel(m_set);
        m_flags.panelRefresh = false;
    }
    m_sink.RecordSampleSet(m_set);
    if (m_sink.DisplayOn())
        m_sink.DeliverToViews(m_set);
    if (m_sink.KeyTestRunning())
        m_sink.DeliverToKeyTest(m_set);
}
