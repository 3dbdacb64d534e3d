// A run's journal file, any bytes: the reader reads record by record forward
// only, inside the file, and ends; the replay through the parser stops where
// the reader stopped and hands on exactly the link bytes read; the quick
// summary of "最近的运行" (the header and the last index entry found in the
// file's tail) gives the header of the full read and, when it knows them, the
// same last index entry and end as reading every record, unless link bytes
// held what looks like an index record (a device can send anything).
//
// Input: byte 0 sets the tail the quick summary may read (64 to 4,144 bytes);
// the rest is the file.

#include "FuzzFile.h"
#include "FuzzTarget.h"

#include "acquisition/FrameParser.h"
#include "acquisition/ReplayJournal.h"
#include "acquisition/RunJournalFormat.h"
#include "acquisition/RunJournalReader.h"
#include "model/SampleSet.h"
#include "model/SampleSink.h"
#include "acquisition/RunFlags.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <memory>

namespace {

class CountingSink : public SampleSink
{
public:
    uint64_t frames = 0;
    void RebuildChannelPanel(const SampleSet &) override {}
    void RecordSampleSet(const SampleSet &) override {}
    bool DisplayOn() const override { return true; }
    bool KeyTestRunning() const override { return false; }
    void DeliverToViews(const SampleSet &set) override
    {
        FUZZ_CHECK(set.sampleCount >= 1 && set.sampleCount <= SampleSet::kMaxSamples);
        FUZZ_CHECK(set.channelCount >= 1 && set.channelCount <= SampleSet::kMaxChannels);
        frames += uint64_t(set.sampleCount);
    }
    void DeliverToKeyTest(const SampleSet &) override {}
    void AcquisitionEnd() override {}
};

// Link bytes holding the head of an index or end record.
bool HoldsIndexHead(const uint8_t *bytes, int size)
{
    for (int i = 0; i + 8 <= size; ++i)
        if ((bytes[i] == 'I' || bytes[i] == 'E') && !bytes[i + 1] && !bytes[i + 2] && !bytes[i + 3]
            && bytes[i + 4] == RunJournalFormat::kIndexPayloadBytes && !bytes[i + 5] && !bytes[i + 6] && !bytes[i + 7])
            return true;
    return false;
}

bool SameHeader(const RunJournalHeader &a, const RunJournalHeader &b)
{
    return a.started == b.started && a.port == b.port && a.baudRate == b.baudRate && a.powerChoice == b.powerChoice
           && a.version == b.version;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 128 * 1024)
        return 0;
    const qint64 tailBytes = 64 + qint64(data[0]) * 16;
    const QString path = WriteFuzzFile(data + 1, size - 1, "run.kelvra-run");
    const qint64 fileBytes = qint64(size - 1);

    RunJournalReader reader;
    QString reason;
    const bool opened = reader.Open(path, &reason);
    FUZZ_CHECK(opened || !reason.isEmpty());
    const RunJournalSummary full = SummarizeRunJournal(path);
    const RunJournalSummary quick = QuickSummarizeRunJournal(path, tailBytes);
    if (!opened) {
        FUZZ_CHECK(full.damaged && quick.damaged && !quick.problem.isEmpty());
        return 0;
    }
    FUZZ_CHECK(SameHeader(full.header, reader.Header()) && SameHeader(quick.header, reader.Header()));

    // Forward only, inside the file, and to an end: once as the summaries
    // read (data records skipped unchecked), once as the replay reads.
    struct Walk
    {
        RunJournalReader::Next next = RunJournalReader::Next::Finished;
        qint64 position = 0;
        uint64_t linkBytes = 0;
        RunJournalIndex last;
        bool ended = false;
        std::vector<qint64> indexAt;  // where each index or end entry starts
        qint64 firstEndAt = -1;       // where the first end entry ends
        uint64_t linkBytesAtEnd = 0;  // link bytes before it
    };
    auto walk = [&](bool checkData) {
        Walk w;
        RunJournalReader r;
        FUZZ_CHECK(r.Open(path));
        w.position = r.Position();
        FUZZ_CHECK(w.position > 0 && w.position <= fileBytes);
        for (size_t records = 0;; ++records) {
            FUZZ_CHECK(records <= size);
            w.next = r.ReadNext(checkData);
            if (w.next == RunJournalReader::Next::Finished || w.next == RunJournalReader::Next::Damaged)
                break;
            FUZZ_CHECK(r.Position() >= w.position + RunJournalFormat::kRecordHeadBytes);
            FUZZ_CHECK(r.Position() <= fileBytes);
            w.position = r.Position();
            if (w.next == RunJournalReader::Next::Data) {
                FUZZ_CHECK(r.PayloadSize() >= 0 && r.PayloadSize() <= int(RunJournalFormat::kMaxPayloadBytes));
                w.linkBytes += uint64_t(r.PayloadSize());
            } else if (w.next == RunJournalReader::Next::Index || w.next == RunJournalReader::Next::End) {
                w.indexAt.push_back(w.position - RunJournalFormat::kRecordHeadBytes - RunJournalFormat::kIndexPayloadBytes);
                w.last = r.LastIndex();
                w.ended = w.next == RunJournalReader::Next::End;
                if (w.ended && w.firstEndAt < 0) {
                    w.firstEndAt = w.position;
                    w.linkBytesAtEnd = w.linkBytes;
                }
            }
        }
        FUZZ_CHECK(r.Position() == w.position);
        FUZZ_CHECK(w.next == RunJournalReader::Next::Damaged ? !r.Damage().isEmpty() : w.position == fileBytes);
        return w;
    };
    const Walk skim = walk(false);
    const Walk checked = walk(true);
    // An index record's head anywhere but where the reader found one: inside
    // link bytes, or past the damage.
    bool lookalike = false;
    const uint8_t *file = data + 1;
    for (qint64 at = 0; at + 8 <= fileBytes && !lookalike; ++at)
        lookalike = HoldsIndexHead(file + at, 8)
                    && std::find(skim.indexAt.begin(), skim.indexAt.end(), at) == skim.indexAt.end();
    FUZZ_CHECK(checked.position <= skim.position);
    FUZZ_CHECK(full.damaged == (skim.next == RunJournalReader::Next::Damaged));
    FUZZ_CHECK(full.last.frames == skim.last.frames && full.last.linkBytes == skim.last.linkBytes
               && full.ended == skim.ended);

    // The quick summary: the same last entry when it knows it (and the file
    // is whole, or its damage lies in the tail it read). Link bytes that look
    // like an index record may mislead it; it checks what it reads, so it may
    // find damage the skimming read does not.
    if (quick.known && !lookalike
        && (!full.damaged || skim.position >= fileBytes - tailBytes)) {
        FUZZ_CHECK(quick.last.frames == skim.last.frames && quick.last.linkBytes == skim.last.linkBytes
                   && quick.last.elapsedMs == skim.last.elapsedMs);
        FUZZ_CHECK(quick.ended == skim.ended);
        FUZZ_CHECK(!full.damaged || quick.damaged);
    }

    // The replay stops where the reader stopped and hands on the bytes read.
    RunJournalReader again;
    FUZZ_CHECK(again.Open(path));
    auto set = std::make_unique<SampleSet>();
    RunFlags flags;
    CountingSink sink;
    FrameParser parser(*set, flags, sink);
    const JournalReplayResult replay = ReplayJournal(again, parser);
    if (checked.firstEndAt >= 0) {
        // A run ends at its end entry, whatever follows.
        FUZZ_CHECK(!replay.damaged && replay.stoppedAt == checked.firstEndAt);
        FUZZ_CHECK(replay.linkBytes == checked.linkBytesAtEnd);
    } else {
        FUZZ_CHECK(replay.damaged == (checked.next == RunJournalReader::Next::Damaged));
        FUZZ_CHECK(replay.stoppedAt == checked.position);
        FUZZ_CHECK(replay.linkBytes == checked.linkBytes);
    }
    return 0;
}
