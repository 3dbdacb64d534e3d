/*
 * Computes per-channel figures of a data file in one streaming pass. Running keeps minimum,
 * maximum and sum of one series, and QuietestWindow finds the 128-value window with the smallest
 * spread of difference values using two monotonic queues. The accumulator takes its channel list
 * from the first set and feeds each kept row of every block into per-channel state.
 * ComputeDataFileStats drives DataFileReader block by block and then adds the reader's header
 * field count and misfit count.
 */
#include "DataFileStats.h"

#include "DataFileReader.h"
#include "model/SampleSet.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Running minimum, maximum and sum of one series.
struct Running
{
    // Extreme starting values, so the first Add sets both; Result never shows them because a count
    // of 0 gives zeros.
    int32_t minimum = std::numeric_limits<int32_t>::max();
    int32_t maximum = std::numeric_limits<int32_t>::min();
    int64_t sum = 0;

    void Add(int32_t v)
    {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
        sum += v;
    }
    DataFileStats::Series Result(uint64_t count) const
    {
        if (count == 0)
            return {};
        return {minimum, maximum, double(sum) / double(count)};
    }
};

// The smallest max - min over every window of 128 consecutive values, with
// the monotonic-queue method: each value enters and leaves each queue once.
// The queues hold frame indices in fixed rings (at most 128 live entries).
class QuietestWindow
{
public:
    static constexpr int kWindow = DataFileStats::kNoiseWindow;

    // v is the value of the frame at `fileIndex` in the file.
    void Add(int32_t v, uint64_t fileIndex)
    {
        // i counts the values added here, not file lines: left-out rows are skipped, so each
        // value's file position is kept beside it.
        const uint64_t i = m_count++;
        m_values[i % kWindow] = v;
        m_fileIndex[i % kWindow] = fileIndex;
        // Removing back entries not above v keeps the max queue decreasing, so its front is the
        // window's largest value; the min queue mirrors this.
        Push(m_max, i, [&](int32_t back) { return back <= v; });
        Push(m_min, i, [&](int32_t back) { return back >= v; });
        // First index of the window ending at i; for example i = 200 gives 73.
        const uint64_t first = i + 1 >= kWindow ? i + 1 - kWindow : 0;
        m_max.DropBefore(first);
        m_min.DropBefore(first);
        if (i + 1 >= kWindow) {
            const int32_t spread = Value(m_max.Front()) - Value(m_min.Front());
            // A strict comparison keeps the earliest window when spreads tie.
            if (!m_haveFull || spread < m_best) {
                m_best = spread;
                // The ring still holds index first in its slot, because it keeps the last 128
                // values, i − 127 to i.
                m_bestStart = m_fileIndex[first % kWindow];
                m_haveFull = true;
            }
        }
    }

    // Peak-to-peak, first frame and frames of the quietest window.
    void Result(int32_t *spread, uint64_t *start, uint64_t *frames) const
    {
        // With no values at all, the outputs are left unchanged.
        if (m_haveFull) {
            *spread = m_best;
            *start = m_bestStart;
            *frames = kWindow;
        } else if (m_count > 0) {
            *spread = Value(m_max.Front()) - Value(m_min.Front());
            *start = m_fileIndex[0];
            *frames = m_count;
        }
    }

private:
    // A deque of frame indices in a ring of kWindow + 1 entries.
    struct Queue
    {
        // One entry more than the window, because Push adds the new index before DropBefore
        // removes the oldest.
        uint64_t index[kWindow + 1];
        int head = 0, size = 0;

        uint64_t Front() const { return index[head]; }
        uint64_t Back() const { return index[(head + size - 1) % (kWindow + 1)]; }
        void PopBack() { --size; }
        void PushBack(uint64_t i) { index[(head + size++) % (kWindow + 1)] = i; }
        void DropBefore(uint64_t first)
        {
            while (size > 0 && index[head] < first) {
                head = (head + 1) % (kWindow + 1);
                --size;
            }
        }
    };

    template<typename Dominated>
    void Push(Queue &q, uint64_t i, Dominated dominated)
    {
        while (q.size > 0 && dominated(Value(q.Back())))
            q.PopBack();
        q.PushBack(i);
    }
    int32_t Value(uint64_t i) const { return m_values[i % kWindow]; }

    int32_t m_values[kWindow] = {};
    uint64_t m_fileIndex[kWindow] = {};
    Queue m_max, m_min;
    uint64_t m_count = 0;
    int32_t m_best = 0;
    uint64_t m_bestStart = 0;
    bool m_haveFull = false;
};

struct ChannelState
{
    uint64_t frames = 0;
    Running base, current, difference;
    QuietestWindow noise;
};

} // namespace

struct DataFileStatsAccumulator::State
{
    // -1 means no set has been added yet, which differs from a set with 0 channels.
    int channelCount = -1;
    uint8_t channelNumbers[SampleSet::kMaxChannels] = {};
    uint64_t frames = 0;
    ChannelState channels[SampleSet::kMaxChannels];
};

DataFileStatsAccumulator::DataFileStatsAccumulator() : m_state(new State) {}

DataFileStatsAccumulator::~DataFileStatsAccumulator()
{
    delete m_state;
}

void DataFileStatsAccumulator::Add(const SampleSet &set, const std::bitset<128> &leaveOut)
{
    State &s = *m_state;
    if (s.channelCount < 0) {
        s.channelCount = std::min<int>(set.channelCount, SampleSet::kMaxChannels);
        std::copy_n(set.channelNumbers, s.channelCount, s.channelNumbers);
    }
    const int frames = std::clamp(set.sampleCount, 0, SampleSet::kMaxSamples);
    // File frames include left-out rows, so window starts stay positions among all data lines.
    const uint64_t firstIndex = s.frames;
    s.frames += uint64_t(frames);
    for (int c = 0; c < s.channelCount; ++c) {
        ChannelState &ch = s.channels[c];
        for (int i = 0; i < frames; ++i) {
            // A left-out row has already been counted in s.frames but not in ch.frames.
            if (leaveOut.test(size_t(i)))
                continue;
            ++ch.frames;
            ch.base.Add(set.baseValues[c][i]);
            ch.current.Add(set.currentValues[c][i]);
            ch.difference.Add(set.differenceValues[c][i]);
            ch.noise.Add(set.differenceValues[c][i], firstIndex + uint64_t(i));
        }
    }
}

DataFileStats DataFileStatsAccumulator::Result() const
{
    const State &s = *m_state;
    DataFileStats out;
    out.frames = s.frames;
    // Clamped at 0, so an accumulator that never got a set gives no channels.
    for (int c = 0; c < std::max(s.channelCount, 0); ++c) {
        const ChannelState &ch = s.channels[c];
        DataFileStats::Channel r;
        r.channel = s.channelNumbers[c];
        r.frames = ch.frames;
        r.base = ch.base.Result(ch.frames);
        r.current = ch.current.Result(ch.frames);
        r.difference = ch.difference.Result(ch.frames);
        ch.noise.Result(&r.noisePeakToPeak, &r.noiseWindowStart, &r.noiseWindowFrames);
        out.channels.append(r);
    }
    return out;
}

bool ComputeDataFileStats(const QString &path, DataFileStats *stats, QString *error)
{
    DataFileReader reader;
    switch (reader.Open(path)) {
    case DataFileReader::OpenResult::CannotOpen:
        *error = QStringLiteral("cannot be opened: %1").arg(reader.OpenFailure());
        return false;
    case DataFileReader::OpenResult::NoTimeColumn:
        *error = QStringLiteral("the first line has no TIME column: not a data file");
        return false;
    case DataFileReader::OpenResult::Opened:
        break;
    }
    // One set, refilled by every ReadBlock call.
    auto set = std::make_unique<SampleSet>();
    reader.ApplyChannelList(*set);
    DataFileStatsAccumulator accumulator;
    // An empty block still fixes the channel list.
    while (!reader.AtEnd()) {
        reader.ReadBlock(*set);
        // MisfitRows is reset by each ReadBlock call, so it marks rows of this block only.
        accumulator.Add(*set, reader.MisfitRows());
    }
    *stats = accumulator.Result();
    // The accumulator only sees sets, so the header and misfit counts come from the reader.
    stats->headerFields = reader.HeaderFieldCount();
    stats->misfitLines = reader.MisfitLines();
    return true;
}
