#pragma once

#include "RunJournalFormat.h"
#include "RunJournalFolder.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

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
// written together at least every quarter of a second (Tick), when 64 KiB
// wait, when the port is lost and at the end, so a crash of the program loses
// at most the last quarter of a second.
//
// The budget covers every journal in the folder. Whenever the runs together
// pass it, the oldest are deleted, never the one being written; should this
// one alone pass it, it stops growing. A write that fails (full disk, file size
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
    bool WriteGathered();
    bool WriteIndex(char type, uint64_t linkBytes, uint64_t frames);
    void EnforceBudget();
    void Stop(const QString &reason);

    RunJournalOptions m_options;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<char[]> m_gathered; // records not yet written
    qint64 m_gatheredBytes = 0;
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
