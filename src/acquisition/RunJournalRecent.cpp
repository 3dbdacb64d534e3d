/*
 * Keeps the list of recent runs. Summaries read whole are cached by path and are reused while the
 * file's size and modification time are unchanged. Other runs get a quick tail summary. Those the
 * quick summary leaves unknown are read whole on the global thread pool, and the result comes back
 * through a queued call on the application object's thread. A cancel flag, shared with the pool
 * tasks, lets them stop once this object is gone.
 */
#include "RunJournalRecent.h"

#include "RunJournalFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

// The flag is held through a shared_ptr, so pool tasks can still read it after this object is
// destroyed.
RunJournalRecent::RunJournalRecent(QObject *parent)
    : QObject(parent), m_cancel(std::make_shared<std::atomic<bool>>(false))
{
}

RunJournalRecent::~RunJournalRecent()
{
    // SummarizeRunJournal checks the flag before each record. The task then drops its result
    // instead of posting it.
    m_cancel->store(true); // a read under way ends at its next record
}

QList<RunJournalSummary> RunJournalRecent::List(const QString &folder)
{
    const QList<RunJournalFile> runs = ListRunJournals(folder);
    QList<RunJournalSummary> recent;
    for (qsizetype i = runs.size() - 1; i >= 0 && recent.size() < kCount; --i) {
        const RunJournalFile &run = runs[i];
        const QFileInfo info(run.path);
        const auto known = m_known.constFind(run.path);
        // A run whose size or modification time has changed, such as a journal still being
        // written, misses the cache and is summarized again.
        if (known != m_known.cend() && known->bytes == info.size() && known->changed == info.lastModified()) {
            recent.append(known->summary);
            continue;
        }
        RunJournalSummary summary = QuickSummarizeRunJournal(run.path);
        // The unknown quick summary is returned now. The whole read arrives later through
        // `summarized`.
        if (!summary.known)
            Read(run.path);
        recent.append(summary);
    }
    return recent;
}

void RunJournalRecent::Read(const QString &path)
{
    // At most one whole read per path is pending. The path leaves m_reading only when a result is
    // delivered.
    if (m_reading.contains(path))
        return;
    m_reading.insert(path);
    QPointer<RunJournalRecent> self(this);
    const auto cancel = m_cancel;
    // Size and time are taken before the read. If the file changes during the read, the cache key
    // no longer matches it, and the next List reads it again.
    const QFileInfo before(path);
    const qint64 bytes = before.size();
    const QDateTime changed = before.lastModified();
    QThreadPool::globalInstance()->start([self, cancel, path, bytes, changed] {
        const RunJournalSummary summary = SummarizeRunJournal(path, cancel.get());
        if (cancel->load())
            return;
        // Back on the list's thread, if the list is still there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, summary, path, bytes, changed] {
                // A null `self` means the list was destroyed while the read ran.
                if (!self)
                    return;
                self->m_reading.remove(path);
                self->m_known.insert(path, Known{bytes, changed, summary});
                emit self->summarized(summary);
            },
            Qt::QueuedConnection);
    });
}
