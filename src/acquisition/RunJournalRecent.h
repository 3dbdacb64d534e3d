#pragma once

#include "RunJournalReader.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

// The list behind "最近的运行": the ten newest runs by the start in their
// headers, newest first, each summarized from its header and the tail of its
// file, so listing costs a few small reads per run however long the runs
// are. A run whose facts the tail does not give is listed with them unknown
// ("?") and read whole on a worker thread; `summarized` then brings the facts
// (on this object's thread), and later lists have them.
class RunJournalRecent : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCount = 10;

    explicit RunJournalRecent(QObject *parent = nullptr);
    ~RunJournalRecent() override;

    QList<RunJournalSummary> List(const QString &folder);

signals:
    void summarized(const RunJournalSummary &summary);

private:
    struct Known
    {
        qint64 bytes = 0;
        QDateTime changed;
        RunJournalSummary summary;
    };
    void Read(const QString &path);

    QHash<QString, Known> m_known;  // runs read whole, by path
    QSet<QString> m_reading;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};
