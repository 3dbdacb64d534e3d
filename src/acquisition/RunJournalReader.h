#pragma once

#include "RunJournalFormat.h"

#include <QFile>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

// Parses a journal's header from the first bytes of its file (the magic line and
// at most kMaxHeaderBytes after it). On success `headerBytes` gets where the
// records start; otherwise `reason` says why the bytes are no journal.
bool ParseRunJournalHeader(const QByteArray &head, RunJournalHeader *header, qint64 *headerBytes, QString *reason);

// Reads a journal back record by record (format in RunJournalFormat.h). The
// readable part ends at the end of the file or at the first record that is
// cut short, of an unknown type, too long or with a wrong CRC; Damage() then
// says where and what.
class RunJournalReader
{
public:
    enum class Next { Data, LinkLost, Index, End, Finished, Damaged };

    RunJournalReader();
    ~RunJournalReader();

    // Opens the file (a regular file only) and reads its header. On failure
    // returns false with the reason.
    bool Open(const QString &path, QString *reason = nullptr);
    const RunJournalHeader &Header() const { return m_header; }
    qint64 FileBytes() const { return m_fileBytes; }
    // Where the next record starts (after Finished or Damaged: where reading stopped).
    qint64 Position() const { return m_position; }

    // The next record. Data: Payload() and PayloadSize(); Index and End: LastIndex().
    // With checkData false the payload of a data record is skipped unread and
    // unchecked (for a quick summary).
    Next ReadNext(bool checkData = true);
    const uint8_t *Payload() const { return m_payload.get(); }
    int PayloadSize() const { return m_payloadSize; }
    const RunJournalIndex &LastIndex() const { return m_index; }
    // After Damaged: what was wrong, in words.
    QString Damage() const { return m_damage; }

private:
    Next Damaged(const QString &what);
    bool ReadExactly(char *into, qint64 size);

    QFile m_file;
    RunJournalHeader m_header;
    qint64 m_fileBytes = 0;
    qint64 m_position = 0;
    std::unique_ptr<uint8_t[]> m_payload;
    int m_payloadSize = 0;
    RunJournalIndex m_index;
    QString m_damage;
};

// What the list of recent runs shows, read from the header and the index
// entries (without reading the link bytes).
struct RunJournalSummary
{
    QString path;
    RunJournalHeader header;
    qint64 fileBytes = 0;
    RunJournalIndex last; // the last index or end entry
    bool ended = false;   // the run's end entry was found
    bool damaged = false;
    QString problem; // why the file could not be read, or the damage
    // False when `last`, `ended` and `damaged` are not known (a quick summary
    // that found no index entry near the end): shown as "?".
    bool known = true;
};
// Reads every record head of the file: exact, but as slow as the file is long
// in records.
// `cancel`, when set, ends the reading early (the summary then unknown).
RunJournalSummary SummarizeRunJournal(const QString &path, const std::atomic<bool> *cancel = nullptr);

// The header and the last index entry found in the file's last
// kQuickTailBytes, whatever the file's length: a few reads. A file no longer
// than that is read whole. When the tail holds no index entry the chain of
// records after which reaches the end, the summary is not `known`.
constexpr qint64 kQuickTailBytes = qint64(1) << 20;
RunJournalSummary QuickSummarizeRunJournal(const QString &path, qint64 tailBytes = kQuickTailBytes);

// The newest `count` journals in `folder`, newest first, summarized quickly.
QList<RunJournalSummary> RecentRunJournals(const QString &folder, int count);
