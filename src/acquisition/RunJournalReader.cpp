#include "RunJournalReader.h"

#include "RunJournalFolder.h"
#include "platform/UserFile.h"

#include <cstring>

namespace {

uint32_t GetLE32(const char *at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(at[i]);
    return v;
}

uint64_t GetLE64(const char *at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | uint8_t(at[i]);
    return v;
}

} // namespace

RunJournalReader::RunJournalReader() : m_payload(new uint8_t[RunJournalFormat::kMaxPayloadBytes]) {}

RunJournalReader::~RunJournalReader() = default;

bool RunJournalReader::Open(const QString &path, QString *reason)
{
    m_file.close();
    m_header = RunJournalHeader();
    m_damage.clear();
    if (!OpenUserFileForReading(path, m_file, reason))
        return false;
    m_fileBytes = m_file.size();
    const QByteArray magic = m_file.read(qint64(std::strlen(RunJournalFormat::kMagicLine)));
    if (magic != RunJournalFormat::kMagicLine) {
        if (reason)
            *reason = QStringLiteral("is not a run journal");
        m_file.close();
        return false;
    }
    bool ended = false;
    while (m_file.pos() < RunJournalFormat::kMaxHeaderBytes) {
        QByteArray line = m_file.readLine(RunJournalFormat::kMaxHeaderBytes);
        if (!line.endsWith('\n'))
            break; // cut inside the header
        line.chop(1);
        if (line.isEmpty()) {
            ended = true;
            break;
        }
        const qsizetype eq = line.indexOf('=');
        const QByteArray key = line.left(eq), value = eq < 0 ? QByteArray() : line.mid(eq + 1);
        if (key == "started")
            m_header.started = QDateTime::fromString(QString::fromUtf8(value), Qt::ISODateWithMs);
        else if (key == "port")
            m_header.port = QString::fromUtf8(value);
        else if (key == "baud")
            m_header.baudRate = value.toInt();
        else if (key == "power")
            m_header.powerChoice = value.toInt();
        else if (key == "version")
            m_header.version = QString::fromUtf8(value);
    }
    if (!ended) {
        if (reason)
            *reason = QStringLiteral("the journal's header is cut short or damaged");
        m_file.close();
        return false;
    }
    m_position = m_file.pos();
    return true;
}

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
    if (left < qint64(sizeof head) || !ReadExactly(head, sizeof head))
        return Damaged(QStringLiteral("cut short"));
    const char type = head[0];
    const uint32_t size = GetLE32(head + 4);
    const bool known = type == RunJournalFormat::Data || type == RunJournalFormat::LinkLost
                       || type == RunJournalFormat::Index || type == RunJournalFormat::End;
    if (!known || head[1] || head[2] || head[3])
        return Damaged(QStringLiteral("not a record"));
    const bool index = type == RunJournalFormat::Index || type == RunJournalFormat::End;
    if (size > RunJournalFormat::kMaxPayloadBytes || (index && size != RunJournalFormat::kIndexPayloadBytes)
        || (type == RunJournalFormat::LinkLost && size != 0))
        return Damaged(QStringLiteral("not a record"));
    if (left < qint64(sizeof head) + size)
        return Damaged(QStringLiteral("cut short"));
    const uint32_t stored = GetLE32(head + 8);
    if (type == RunJournalFormat::Data && !checkData) {
        m_file.seek(m_position + qint64(sizeof head) + size);
        m_position += qint64(sizeof head) + size;
        m_payloadSize = 0;
        return Next::Data;
    }
    char *payload = reinterpret_cast<char *>(m_payload.get());
    if (!ReadExactly(payload, size))
        return Damaged(QStringLiteral("cut short"));
    uint32_t crc = RunJournalFormat::Crc32(head, 8);
    crc = RunJournalFormat::Crc32(payload, size, crc);
    if (crc != stored)
        return Damaged(QStringLiteral("a record's check sum does not match"));
    m_position += qint64(sizeof head) + size;
    m_payloadSize = int(size);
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

RunJournalSummary SummarizeRunJournal(const QString &path)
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
        const RunJournalReader::Next next = reader.ReadNext(false);
        if (next == RunJournalReader::Next::Index || next == RunJournalReader::Next::End) {
            summary.last = reader.LastIndex();
            summary.ended = next == RunJournalReader::Next::End;
        } else if (next == RunJournalReader::Next::Finished) {
            break;
        } else if (next == RunJournalReader::Next::Damaged) {
            summary.damaged = true;
            summary.problem = QStringLiteral("%1 at byte %2").arg(reader.Damage()).arg(reader.Position());
            break;
        }
    }
    return summary;
}

QList<RunJournalSummary> RecentRunJournals(const QString &folder, int count)
{
    const QList<RunJournalFile> runs = ListRunJournals(folder);
    QList<RunJournalSummary> recent;
    for (qsizetype i = runs.size() - 1; i >= 0 && recent.size() < count; --i)
        recent.append(SummarizeRunJournal(runs[i].path));
    return recent;
}
