/*
 * Reads run journals back. ParseRunJournalHeader checks the magic line and takes key=value lines
 * up to the first empty one. RunJournalReader then walks the records after the header one at a
 * time: it checks each record's head (type, zero padding, length rules) and its CRC before it
 * advances m_position, and it stops at the first bad record. SummarizeRunJournal drives the reader
 * through the records, skipping data payloads, and keeps the last index or end entry.
 * QuickSummarizeRunJournal parses only the header, then scans the file's last tailBytes backwards
 * for an index entry, reading short files whole instead. ReadNext reports Finished until Open has
 * succeeded.
 */
#include "RunJournalReader.h"

#include "RunJournalFolder.h"
#include "platform/UserFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds the value from the highest byte down, shifting the earlier ones up, so bytes 01 02 03 04
// give 0x04030201. The uint8_t cast keeps a negative char from sign-extending into the upper bits.
uint32_t GetLE32(const char *at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(at[i]);
    return v;
}

// The same as GetLE32, over eight bytes.
uint64_t GetLE64(const char *at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | uint8_t(at[i]);
    return v;
}

} // namespace

// The buffer is allocated once at the largest payload allowed, so any record that passes the
// length checks fits in it.
RunJournalReader::RunJournalReader() : m_payload(new uint8_t[RunJournalFormat::kMaxPayloadBytes]) {}

RunJournalReader::~RunJournalReader() = default;

// Outputs are written only on success, and only through the pointers that are not null. Unknown
// keys are ignored, and a repeated key keeps its last value. A value that toInt cannot parse gives
// 0.
bool ParseRunJournalHeader(const QByteArray &head, RunJournalHeader *header, qint64 *headerBytes, QString *reason)
{
    const qsizetype magicBytes = qsizetype(std::strlen(RunJournalFormat::kMagicLine));
    if (!head.startsWith(RunJournalFormat::kMagicLine)) {
        if (reason)
            *reason = QStringLiteral("is not a run journal");
        return false;
    }
    RunJournalHeader read;
    qsizetype at = magicBytes;
    // The scan stops at the magic line plus kMaxHeaderBytes even when `head` is longer.
    const qsizetype limit = std::min<qsizetype>(head.size(), magicBytes + RunJournalFormat::kMaxHeaderBytes);
    while (at < limit) {
        const qsizetype end = head.indexOf('\n', at);
        // The line's newline must itself lie inside the limit, or the line counts as not ended.
        if (end < 0 || end >= limit)
            break; // cut inside the header, or a header too long
        const QByteArray line = head.mid(at, end - at);
        // `at` ends just past the empty line's newline, which is where the first record starts.
        // Example: the 13-byte magic line, then "port=x\n" (7 bytes) and "\n" give headerBytes 21.
        at = end + 1;
        if (line.isEmpty()) {
            if (header)
                *header = read;
            if (headerBytes)
                *headerBytes = at;
            return true;
        }
        const qsizetype eq = line.indexOf('=');
        // Without an '=', the value is empty.
        const QByteArray key = line.left(eq), value = eq < 0 ? QByteArray() : line.mid(eq + 1);
        if (key == "started")
            read.started = QDateTime::fromString(QString::fromUtf8(value), Qt::ISODateWithMs);
        else if (key == "port")
            read.port = QString::fromUtf8(value);
        else if (key == "baud")
            read.baudRate = value.toInt();
        else if (key == "power")
            read.powerChoice = value.toInt();
        else if (key == "version")
            read.version = QString::fromUtf8(value);
    }
    // Reached when no empty line ends the header within the limit: either the file is cut inside
    // the header or the header is too long.
    if (reason)
        *reason = QStringLiteral("the journal's header is cut short or damaged");
    return false;
}

bool RunJournalReader::Open(const QString &path, QString *reason)
{
    // All state is reset first, so the reader can be reopened. After a failed open the file stays
    // closed, and ReadNext returns Finished.
    m_file.close();
    m_header = RunJournalHeader();
    m_damage.clear();
    if (!OpenUserFileForReading(path, m_file, reason))
        return false;
    // The size is taken once here. ReadNext measures what is left against it, so bytes appended
    // after Open are not read.
    m_fileBytes = m_file.size();
    const QByteArray head =
        m_file.read(qint64(std::strlen(RunJournalFormat::kMagicLine)) + RunJournalFormat::kMaxHeaderBytes);
    qint64 headerBytes = 0;
    // The read above usually ran past the header into the records, so the file is moved back to
    // where the records start.
    if (!ParseRunJournalHeader(head, &m_header, &headerBytes, reason) || !m_file.seek(headerBytes)) {
        m_file.close();
        return false;
    }
    m_position = headerBytes;
    return true;
}

// Loops because QFile::read may return fewer bytes than asked. A return of 0 (end of file) or -1
// (error) ends the loop with false.
bool RunJournalReader::ReadExactly(char *into, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = m_file.read(into + done, size - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// m_position is not advanced for a bad record, so Position() gives where that record starts. The
// seek brings the file back into line with m_position. Calling ReadNext again reads the same
// record and reports the same damage.
RunJournalReader::Next RunJournalReader::Damaged(const QString &what)
{
    m_damage = what;
    m_file.seek(m_position);
    return Next::Damaged;
}

RunJournalReader::Next RunJournalReader::ReadNext(bool checkData)
{
    if (!m_file.isOpen())
        return Next::Finished;
    char head[RunJournalFormat::kRecordHeadBytes];
    const qint64 left = m_fileBytes - m_position;
    if (left == 0)
        return Next::Finished;
    // Fewer than 12 bytes left cannot hold a record head.
    if (left < qint64(sizeof head) || !ReadExactly(head, sizeof head))
        return Damaged(QStringLiteral("cut short"));
    const char type = head[0];
    const uint32_t size = GetLE32(head + 4);
    const bool known = type == RunJournalFormat::Data || type == RunJournalFormat::LinkLost
                       || type == RunJournalFormat::Index || type == RunJournalFormat::End;
    if (!known || head[1] || head[2] || head[3])
        return Damaged(QStringLiteral("not a record"));
    const bool index = type == RunJournalFormat::Index || type == RunJournalFormat::End;
    // An index or end record must carry exactly 24 bytes and a link-lost record none. The 65536
    // cap also keeps the read below inside m_payload.
    if (size > RunJournalFormat::kMaxPayloadBytes || (index && size != RunJournalFormat::kIndexPayloadBytes)
        || (type == RunJournalFormat::LinkLost && size != 0))
        return Damaged(QStringLiteral("not a record"));
    // Example: a 12-byte head that announces 100 bytes needs 112 bytes left in the file.
    if (left < qint64(sizeof head) + size)
        return Damaged(QStringLiteral("cut short"));
    const uint32_t stored = GetLE32(head + 8);
    // A skipped data payload is neither read nor CRC-checked, and PayloadSize() is 0, so damage
    // inside it goes unnoticed.
    if (type == RunJournalFormat::Data && !checkData) {
        m_file.seek(m_position + qint64(sizeof head) + size);
        m_position += qint64(sizeof head) + size;
        m_payloadSize = 0;
        return Next::Data;
    }
    char *payload = reinterpret_cast<char *>(m_payload.get());
    if (!ReadExactly(payload, size))
        return Damaged(QStringLiteral("cut short"));
    // The CRC runs over the type, padding and length bytes, then continues over the payload. The
    // stored CRC bytes themselves are left out.
    uint32_t crc = RunJournalFormat::Crc32(head, 8);
    crc = RunJournalFormat::Crc32(payload, size, crc);
    if (crc != stored)
        return Damaged(QStringLiteral("a record's check sum does not match"));
    m_position += qint64(sizeof head) + size;
    m_payloadSize = int(size);
    // m_index changes only on index and end records. After data or link-lost records it still
    // holds the previous entry.
    switch (type) {
    case RunJournalFormat::Data: return Next::Data;
    case RunJournalFormat::LinkLost: return Next::LinkLost;
    default:
        m_index.linkBytes = GetLE64(payload);
        m_index.frames = GetLE64(payload + 8);
        m_index.elapsedMs = int64_t(GetLE64(payload + 16));
        return type == RunJournalFormat::End ? Next::End : Next::Index;
    }
}

// A failed Open leaves the summary damaged, with Open's reason as the problem. Data and link-lost
// records are ignored. Each index or end record overwrites `last` and sets `ended` anew, so an
// index record after an end record clears `ended` again.
RunJournalSummary SummarizeRunJournal(const QString &path, const std::atomic<bool> *cancel)
{
    RunJournalSummary summary;
    summary.path = path;
    RunJournalReader reader;
    if (!reader.Open(path, &summary.problem)) {
        summary.damaged = true;
        return summary;
    }
    summary.header = reader.Header();
    summary.fileBytes = reader.FileBytes();
    while (true) {
        // The cancel flag is checked before each record. What was gathered so far stays, but is
        // marked not known.
        if (cancel && cancel->load()) {
            summary.known = false;
            break;
        }
        const RunJournalReader::Next next = reader.ReadNext(false);
        if (next == RunJournalReader::Next::Index || next == RunJournalReader::Next::End) {
            summary.last = reader.LastIndex();
            summary.ended = next == RunJournalReader::Next::End;
        } else if (next == RunJournalReader::Next::Finished) {
            break;
        } else if (next == RunJournalReader::Next::Damaged) {
            summary.damaged = true;
            // The byte offset is where the bad record starts, counted from the start of the file.
            summary.problem = QStringLiteral("%1 at byte %2").arg(reader.Damage(), QString::number(reader.Position()));
            break;
        }
    }
    return summary;
}

namespace {

bool KnownRecordType(char type)
{
    return type == RunJournalFormat::Data || type == RunJournalFormat::LinkLost || type == RunJournalFormat::Index
           || type == RunJournalFormat::End;
}

// The size of the whole record at `at` of `tail` (head and payload), when its
// head is one a writer makes and it ends inside `tail` with its CRC right;
// 0 when not, -1 when its head is right but the tail ends inside it.
qint64 RecordAt(const QByteArray &tail, qint64 at)
{
    // Returns -1 when either the head or the payload would run past the end of the tail.
    const qint64 head = RunJournalFormat::kRecordHeadBytes;
    if (at + head > tail.size())
        return -1;
    const char *r = tail.constData() + at;
    if (!KnownRecordType(r[0]) || r[1] || r[2] || r[3])
        return 0;
    const uint32_t size = GetLE32(r + 4);
    const bool index = r[0] == RunJournalFormat::Index || r[0] == RunJournalFormat::End;
    if (size > RunJournalFormat::kMaxPayloadBytes || (index && size != RunJournalFormat::kIndexPayloadBytes)
        || (r[0] == RunJournalFormat::LinkLost && size != 0))
        return 0;
    if (at + head + qint64(size) > tail.size())
        return -1;
    uint32_t crc = RunJournalFormat::Crc32(r, 8);
    crc = RunJournalFormat::Crc32(r + head, size, crc);
    return crc == GetLE32(r + 8) ? head + qint64(size) : 0;
}

} // namespace

RunJournalSummary QuickSummarizeRunJournal(const QString &path, qint64 tailBytes)
{
    RunJournalSummary summary;
    summary.path = path;
    QFile file;
    if (!OpenUserFileForReading(path, file, &summary.problem)) {
        summary.damaged = true;
        return summary;
    }
    const qint64 fileBytes = file.size();
    const QByteArray head =
        file.read(qint64(std::strlen(RunJournalFormat::kMagicLine)) + RunJournalFormat::kMaxHeaderBytes);
    qint64 headerBytes = 0;
    if (!ParseRunJournalHeader(head, &summary.header, &headerBytes, &summary.problem)) {
        summary.damaged = true;
        return summary;
    }
    summary.fileBytes = fileBytes;
    // When the records fit in the tail, a full walk costs no more. Example: a 100-byte header and
    // 1,000,100 bytes in all leave 1,000,000 record bytes, under the default 1,048,576.
    if (fileBytes - headerBytes <= tailBytes) {
        file.close();
        return SummarizeRunJournal(path); // a short file costs no more read whole
    }
    // tailStart usually falls inside some record, and it always lies past the header here.
    const qint64 tailStart = fileBytes - tailBytes;
    if (!file.seek(tailStart)) {
        summary.known = false;
        return summary;
    }
    const QByteArray tail = file.read(tailBytes);
    // The last index entry from which whole records lead to the end of the
    // file (the last one may be cut short by a crash, or garbled).
    for (qint64 at = tail.size() - RunJournalFormat::kRecordHeadBytes - RunJournalFormat::kIndexPayloadBytes;
         at >= 0; --at) {
        // Record boundaries inside the tail are unknown, so every byte offset is tried as a record
        // start. The search begins at the last offset where a whole index record still fits and
        // moves backwards. A stray 'I' or 'E' byte is kept only if RecordAt also finds a matching
        // CRC.
        const char type = tail[at];
        if ((type != RunJournalFormat::Index && type != RunJournalFormat::End) || RecordAt(tail, at) <= 0)
            continue;
        // Records are followed from the candidate until one is bad (0), one runs past the tail
        // (-1), or the tail's end is reached exactly.
        qint64 next = at;
        qint64 size = 0;
        while (next < tail.size() && (size = RecordAt(tail, next)) > 0)
            next += size;
        // The latest valid index entry is taken even when the chain after it stops early; the
        // summary is then marked damaged.
        const char *r = tail.constData() + at + RunJournalFormat::kRecordHeadBytes;
        summary.last.linkBytes = GetLE64(r);
        summary.last.frames = GetLE64(r + 8);
        summary.last.elapsedMs = int64_t(GetLE64(r + 16));
        summary.ended = type == RunJournalFormat::End;
        if (next < tail.size()) {
            summary.damaged = true;
            // The offset is converted back to a position in the whole file.
            summary.problem = QStringLiteral("%1 at byte %2")
                                  .arg(size < 0 ? QStringLiteral("cut short") : QStringLiteral("not a record"),
                                       QString::number(tailStart + next));
        }
        return summary;
    }
    // No valid index or end record in the tail: `last` stays zero, and the summary is not known.
    summary.known = false;
    return summary;
}

QList<RunJournalSummary> RecentRunJournals(const QString &folder, int count)
{
    const QList<RunJournalFile> runs = ListRunJournals(folder);
    QList<RunJournalSummary> recent;
    // Walks the listed journals from the last entry back and stops after `count` summaries, so a
    // count of 0 or less gives an empty list.
    for (qsizetype i = runs.size() - 1; i >= 0 && recent.size() < count; --i)
        recent.append(QuickSummarizeRunJournal(runs[i].path));
    return recent;
}
