#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

class FrameParser;
class RunJournalReader;

// Feeds the link bytes of an opened journal to the parser as the live run
// fed them: read by read, through the same chunk carry-over, dropping what
// was carried where the port was lost, so the parser delivers the frames the
// live run delivered, numbered the same. Frames held back past the 128th at
// the end are delivered too. Stops at the end of the readable part, or when
// `cancel` is set; `position`, when given, follows the bytes of the file read,
// and `rate` the run's frame rate from the index entries read so far
// (JournalFrameRate; 0 while not known).
struct JournalReplayResult
{
    bool damaged = false;
    qint64 stoppedAt = 0; // byte offset where reading ended
    qint64 fileBytes = 0;
    QString damage;       // what was wrong there
    uint64_t linkBytes = 0;
};
JournalReplayResult ReplayJournal(RunJournalReader &reader, FrameParser &parser,
                                  const std::atomic<bool> *cancel = nullptr,
                                  std::atomic<qint64> *position = nullptr, std::atomic<double> *rate = nullptr);
