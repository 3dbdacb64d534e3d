#pragma once

#include "RunJournalFormat.h"
#include "RunJournalFolder.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class QFile;

// The journals' budget from "History"/"JournalMB": a whole number of MiB, 0
// for no journal; empty or anything else: the default of 2 GiB.
constexpr qint64 kDefaultJournalBudgetBytes = qint64(2048) << 20;
qint64 JournalBudgetFromText(const QString &megabytes);

// Where and how a live run keeps its journal.
struct RunJournalOptions
{
    QString folder;          // the runs folder; empty: no journal
    qint64 budgetBytes = 0;  // all journals together; 0: no journal
    RunJournalHeader header; // port, baud rate, power choice, version; the start is set by Open()
};

// The writer of one live run's journal (format in RunJournalFormat.h), used on
// the reader thread: every read's bytes as received, an index entry about once
// a second, an end entry when the run stops. Records gather in memory and are
// handed to the file together at least every quarter of a second (Tick), when
// 64 KiB wait, when the port is lost and at the end, so a crash of the program
// loses at most the last quarter of a second. The write system call itself
// runs on a thread of the journal's own, the reader handing it the gathered
// block: on a busy machine a write cost the reader more than all the rest of
// the journal. The reader waits for it only when the previous block is still
// being written as the next is due (a disk slower than the link), and at the
// end. A failed write stops the journal at the next hand-over or at the end.
//
// The file is created under a free name of its UTC start and locked while it
// is open (RunJournalFolder.h), so nothing deletes it while it is written.
// The budget covers every journal in the folder. Whenever the runs together
// pass it, the oldest are deleted, never one being written (here or in another
// window); should the runs that cannot go and this one still pass it, this
// one stops growing and says which run could not go and why. A write that fails (full disk, file size
// limit, folder gone) stops the journal with the reason; the live run goes on.
// State, path and reason may be read from any thread.
class RunJournal
{
public:
    enum class State { Off, Writing, Stopped };

    explicit RunJournal(RunJournalOptions options);
    ~RunJournal();
    RunJournal(const RunJournal &) = delete;
    RunJournal &operator=(const RunJournal &) = delete;

    // Reader thread.
    void Open();
    void Append(const uint8_t *bytes, int count);
    void LinkLost();
    // Writes what gathered once a quarter of a second has passed since the last
    // write; writes an index entry and applies the budget once a second has
    // passed since the last.
    void Tick(uint64_t linkBytes, uint64_t frames);
    // The end entry; the file is closed.
    void Close(uint64_t linkBytes, uint64_t frames);

    // Any thread.
    State CurrentState() const { return m_state.load(std::memory_order_acquire); }
    QString Path() const;
    QString StopReason() const;
    // The file's size once what has gathered is written.
    qint64 FileBytes() const { return m_fileBytes.load(std::memory_order_relaxed); }

private:
    bool WriteRecord(char type, const void *payload, uint32_t size);
    // Hands what gathered to the writing thread; false once the journal stopped.
    bool WriteGathered();
    void WriteBlocks(); // the writing thread
    // Waits for the block being written and ends the writing thread; a write
    // that failed meanwhile stops the journal with its reason.
    void EndWriting();
    bool WriteIndex(char type, uint64_t linkBytes, uint64_t frames);
    void EnforceBudget();
    void Stop(const QString &reason);

    RunJournalOptions m_options;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<char[]> m_gathered; // records not yet handed to the writing thread
    qint64 m_gatheredBytes = 0;
    // The block the writing thread owns while m_blockWaiting; under m_blockLock.
    std::unique_ptr<char[]> m_block;
    qint64 m_blockBytes = 0;
    bool m_blockWaiting = false;
    bool m_endWriting = false;
    QString m_writeFailure; // set by the writing thread; the reader then stops
    std::mutex m_blockLock;
    std::condition_variable m_blockChanged;
    std::thread m_writer;
    QList<RunJournalFile> m_others;   // oldest first
    qint64 m_othersBytes = 0;
    QElapsedTimer m_clock;
    int64_t m_lastIndexMs = 0;
    int64_t m_lastWriteMs = 0;
    std::atomic<State> m_state{State::Off};
    std::atomic<qint64> m_fileBytes{0};
    mutable QMutex m_textLock;
    QString m_path;
    QString m_reason;
};
