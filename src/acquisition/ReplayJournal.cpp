/*
 * Replays a run journal through the same ChunkBuffer carry-over as the live reader. Data records
 * are copied into the chunk in read-sized parts, a link loss drops the carried bytes, and index
 * records update the frame rate. Damage, end or finish stops the loop. Held-back frames are
 * delivered after the loop whatever stopped it.
 */
#include "ReplayJournal.h"

#include "ChunkBuffer.h"
#include "FrameParser.h"
#include "RunFrameRate.h"
#include "RunJournalReader.h"

#include <algorithm>
#include <cstring>

JournalReplayResult ReplayJournal(RunJournalReader &reader, FrameParser &parser, const std::atomic<bool> *cancel,
                                  std::atomic<qint64> *position, std::atomic<double> *rate)
{
    JournalFrameRate framesPerSecond;
    // Each index entry read feeds the rate estimate, which is published only when a rate pointer
    // was given.
    auto indexed = [&] {
        framesPerSecond.Add(reader.LastIndex());
        if (rate)
            rate->store(framesPerSecond.FramesPerSecond(), std::memory_order_relaxed);
    };
    JournalReplayResult result;
    result.fileBytes = reader.FileBytes();
    parser.BeginLiveRun();
    ChunkBuffer chunk(parser);
    bool going = true;
    // Cancellation is checked between records, so a large data record is always fed in full first.
    while (going && !(cancel && cancel->load())) {
        switch (reader.ReadNext()) {
        case RunJournalReader::Next::Data: {
            const uint8_t *bytes = reader.Payload();
            int left = reader.PayloadSize();
            result.linkBytes += uint64_t(left);
            // The same read sizes as the live reader, which asked for what fits.
            while (left > 0) {
                // Parts are capped at the chunk's current read size, so one large payload becomes
                // several Received calls, as separate reads did live.
                const int part = std::min(left, chunk.ReadSize(FrameFormat::kMaxFrameBytes));
                std::memcpy(chunk.ReadPosition(), bytes, size_t(part));
                chunk.Received(part);
                bytes += part;
                left -= part;
            }
            break;
        }
        case RunJournalReader::Next::LinkLost:
            // Bytes carried from before the loss cannot join the bytes after it, so they are
            // dropped, as the live run did.
            chunk.Discard();
            break;
        case RunJournalReader::Next::Index:
            indexed();
            break;
        case RunJournalReader::Next::Damaged:
            // The damage text is kept for the result and reading stops at this record.
            result.damaged = true;
            result.damage = reader.Damage();
            going = false;
            break;
        case RunJournalReader::Next::End:
            indexed();
            going = false;
            break;
        case RunJournalReader::Next::Finished:
            going = false;
            break;
        }
        // Position is published after every record so a progress display can follow the file.
        if (position)
            position->store(reader.Position(), std::memory_order_relaxed);
    }
    // The held-back frames are delivered on every exit, including cancel and damage, so the last
    // frames are not lost.
    chunk.DeliverHeldBack();
    result.stoppedAt = reader.Position();
    return result;
}
