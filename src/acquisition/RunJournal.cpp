#include "RunJournal.h"

#include "platform/UserFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kIndexEveryMs = 1000;
// Records gather in memory and go to the file in one write when this much is
// waiting or this long has passed: a write per read cost the reader thread a
// tenth more CPU, and a crash still loses at most a quarter of a second.
constexpr qint64 kGatherBytes = 64 * 1024;
constexpr int64_t kWriteEveryMs = 250;
constexpr qint64 kGatherCapacity =
    kGatherBytes + RunJournalFormat::kRecordHeadBytes + qint64(RunJournalFormat::kMaxPayloadBytes);

void PutLE32(char *at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char((v >> (8 * i)) & 0xFFu);
}

void PutLE64(char *at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        at[i] = char((v >> (8 * i)) & 0xFFu);
}

QByteArray HeaderText(const RunJournalHeader &h)
{
    QString port = h.port;
    port.replace(u'\n', u' ').replace(u'\r', u' ');
    QByteArray text(RunJournalFormat::kMagicLine);
    text += "started=" + h.started.toUTC().toString(Qt::ISODateWithMs).toUtf8() + '\n';
    text += "port=" + port.toUtf8() + '\n';
    text += "baud=" + QByteArray::number(h.baudRate) + '\n';
    text += "power=" + QByteArray::number(h.powerChoice) + '\n';
    text += "version=" + h.version.toUtf8() + '\n';
    text += '\n';
    return text;
}

} // namespace

qint64 JournalBudgetFromText(const QString &megabytes)
{
    bool ok = false;
    const qint64 mb = megabytes.trimmed().toLongLong(&ok);
    if (!ok || mb < 0 || mb > (qint64(1) << 40))
        return kDefaultJournalBudgetBytes;
    return mb << 20;
}

RunJournal::RunJournal(RunJournalOptions options) : m_options(std::move(options)) {}

RunJournal::~RunJournal()
{
    EndWriting();
}

QString RunJournal::Path() const
{
    QMutexLocker lock(&m_textLock);
    return m_path;
}

QString RunJournal::StopReason() const
{
    QMutexLocker lock(&m_textLock);
    return m_reason;
}

void RunJournal::Open()
{
    if (m_options.folder.isEmpty() || m_options.budgetBytes <= 0)
        return;
    m_others = ListRunJournals(m_options.folder);
    m_othersBytes = 0;
    for (const RunJournalFile &run : m_others)
        m_othersBytes += run.bytes;
    // UTC, in the header and the name: a clock moved to another zone or back
    // by an hour must not make a newer run look older.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_options.header.started = now;
    if (m_options.header.version.isEmpty())
        m_options.header.version = QStringLiteral(KELVRA_VERSION);
    EnforceBudget();
    if (CurrentState() == State::Stopped)
        return;
    auto file = std::make_unique<QFile>();
    QString reason, path;
    if (!CreateRunJournalFile(m_options.folder, now, *file, &path, &reason)) {
        Stop(reason);
        return;
    }
    {
        QMutexLocker lock(&m_textLock);
        m_path = path;
    }
    m_file = std::move(file);
    m_gathered.reset(new char[kGatherCapacity]);
    m_gatheredBytes = 0;
    m_state.store(State::Writing, std::memory_order_release);
    // The header at once, so that a disk that takes nothing is said at the start.
    const QByteArray header = HeaderText(m_options.header);
    if (m_file->write(header) != header.size()) {
        Stop(m_file->errorString());
        return;
    }
    m_fileBytes.store(header.size(), std::memory_order_relaxed);
    m_block.reset(new char[kGatherCapacity]);
    m_blockWaiting = false;
    m_endWriting = false;
    m_writeFailure.clear();
    m_writer = std::thread([this] { WriteBlocks(); });
    m_clock.start();
    m_lastIndexMs = 0;
    m_lastWriteMs = 0;
}

bool RunJournal::WriteGathered()
{
    if (CurrentState() != State::Writing)
        return false;
    m_lastWriteMs = m_clock.elapsed();
    if (m_gatheredBytes == 0)
        return true;
    std::unique_lock lock(m_blockLock);
    m_blockChanged.wait(lock, [this] { return !m_blockWaiting || !m_writeFailure.isEmpty(); });
    if (!m_writeFailure.isEmpty()) {
        const QString failure = m_writeFailure;
        lock.unlock();
        Stop(failure);
        return false;
    }
    std::swap(m_gathered, m_block);
    m_blockBytes = m_gatheredBytes;
    m_blockWaiting = true;
    m_gatheredBytes = 0;
    lock.unlock();
    m_blockChanged.notify_all();
    return true;
}

void RunJournal::WriteBlocks()
{
    std::unique_lock lock(m_blockLock);
    for (;;) {
        m_blockChanged.wait(lock, [this] { return m_blockWaiting || m_endWriting; });
        if (!m_blockWaiting)
            return; // ended with nothing left to write
        const qint64 size = m_blockBytes;
        lock.unlock();
        // The block is this thread's until m_blockWaiting is cleared.
        qint64 done = m_file->write(m_block.get(), size);
        // A write cut short (a file size limit) sets no error; asking for the
        // rest brings the system's reason.
        if (done >= 0 && done < size)
            done += std::max<qint64>(m_file->write(m_block.get() + done, size - done), 0);
        const bool written = done == size;
        const QString failure = written ? QString() : m_file->errorString();
        lock.lock();
        m_blockWaiting = false;
        if (!written)
            m_writeFailure = failure.isEmpty() ? QStringLiteral("write failed") : failure;
        m_blockChanged.notify_all();
        if (!written)
            return;
    }
}

void RunJournal::EndWriting()
{
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard lock(m_blockLock);
        m_endWriting = true;
    }
    m_blockChanged.notify_all();
    m_writer.join();
    if (!m_writeFailure.isEmpty() && CurrentState() == State::Writing)
        Stop(m_writeFailure);
}

bool RunJournal::WriteRecord(char type, const void *payload, uint32_t size)
{
    if (CurrentState() != State::Writing)
        return false;
    const qint64 total = RunJournalFormat::kRecordHeadBytes + qint64(size);
    if (m_gatheredBytes + total > kGatherCapacity && !WriteGathered())
        return false;
    char *r = m_gathered.get() + m_gatheredBytes;
    r[0] = type;
    r[1] = r[2] = r[3] = 0;
    PutLE32(r + 4, size);
    if (size)
        std::memcpy(r + RunJournalFormat::kRecordHeadBytes, payload, size);
    uint32_t crc = RunJournalFormat::Crc32(r, 8);
    crc = RunJournalFormat::Crc32(r + RunJournalFormat::kRecordHeadBytes, size, crc);
    PutLE32(r + 8, crc);
    m_gatheredBytes += total;
    m_fileBytes.fetch_add(total, std::memory_order_relaxed);
    return m_gatheredBytes < kGatherBytes || WriteGathered();
}

bool RunJournal::WriteIndex(char type, uint64_t linkBytes, uint64_t frames)
{
    char payload[RunJournalFormat::kIndexPayloadBytes];
    PutLE64(payload, linkBytes);
    PutLE64(payload + 8, frames);
    PutLE64(payload + 16, uint64_t(m_clock.elapsed()));
    return WriteRecord(type, payload, sizeof payload);
}

void RunJournal::Append(const uint8_t *bytes, int count)
{
    // A read never exceeds the chunk buffer; split anything larger all the same.
    while (count > 0 && CurrentState() == State::Writing) {
        const int part = std::min<int>(count, int(RunJournalFormat::kMaxPayloadBytes));
        WriteRecord(RunJournalFormat::Data, bytes, uint32_t(part));
        bytes += part;
        count -= part;
    }
}

void RunJournal::LinkLost()
{
    if (WriteRecord(RunJournalFormat::LinkLost, nullptr, 0))
        WriteGathered();
}

void RunJournal::Tick(uint64_t linkBytes, uint64_t frames)
{
    if (CurrentState() != State::Writing)
        return;
    const int64_t now = m_clock.elapsed();
    if (now - m_lastWriteMs >= kWriteEveryMs && !WriteGathered())
        return;
    if (now - m_lastIndexMs < kIndexEveryMs)
        return;
    m_lastIndexMs = now;
    if (WriteIndex(RunJournalFormat::Index, linkBytes, frames))
        EnforceBudget();
}

void RunJournal::Close(uint64_t linkBytes, uint64_t frames)
{
    if (CurrentState() == State::Writing && WriteIndex(RunJournalFormat::End, linkBytes, frames))
        WriteGathered();
    EndWriting();
    if (CurrentState() == State::Writing) {
        m_file->close();
        m_file.reset();
    }
}

void RunJournal::EnforceBudget()
{
    const qint64 budget = m_options.budgetBytes;
    // Oldest first. A journal that cannot go (another window's run writes it,
    // or the system refuses) still takes its room and stays in the list, to
    // be tried again.
    QString kept;
    for (qsizetype i = 0; i < m_others.size() && FileBytes() + m_othersBytes > budget;) {
        const RunJournalFile &oldest = m_others[i];
        QString why;
        if (DeleteRunJournal(m_options.folder, oldest.path, &why) || !QFileInfo::exists(oldest.path)) {
            m_othersBytes -= oldest.bytes;
            m_others.removeAt(i);
            continue;
        }
        if (kept.isEmpty())
            kept = QStringLiteral("；无法删除较早的运行记录 %1（%2）").arg(oldest.name, why);
        ++i;
    }
    // Past the budget with every journal that could go gone: this one stops
    // growing, and says what stayed.
    if (FileBytes() + m_othersBytes > budget)
        Stop(QStringLiteral("已达到运行记录的空间上限 %1 MB").arg(budget >> 20) + kept);
}

void RunJournal::Stop(const QString &reason)
{
    {
        QMutexLocker lock(&m_textLock);
        m_reason = reason;
    }
    m_state.store(State::Stopped, std::memory_order_release);
    m_gatheredBytes = 0;
    EndWriting(); // the file is closed only once no write is under way
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}
