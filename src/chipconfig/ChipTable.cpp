/*
 * Keeps chip records in a name-keyed map; every member holds the one mutex for its whole body and
 * readers get copies, so a record changes only by being stored back whole.
 */
#include "ChipTable.h"

#include <QMutexLocker>

#include <vector>

ChipTable &ChipTable::instance()
{
    // C++ runs this construction once, even if threads arrive together.
    static ChipTable table;
    return table;
}

ChipDefinition ChipTable::lookup(const QString &name)
{
    QMutexLocker locker(&m_lock);
    // operator[] default-constructs a missing record, hence the non-const signature.
    return m_records[name];
}

void ChipTable::store(const QString &name, const ChipDefinition &record)
{
    QMutexLocker locker(&m_lock);
    m_records[name] = record;
}

bool ChipTable::contains(const QString &name) const
{
    QMutexLocker locker(&m_lock);
    return m_records.count(name) != 0;
}

int ChipTable::size() const
{
    QMutexLocker locker(&m_lock);
    return int(m_records.size());
}

QStringList ChipTable::names() const
{
    QMutexLocker locker(&m_lock);
    QStringList out;
    out.reserve(int(m_records.size()));
    for (const auto &entry : m_records)
        out.append(entry.first);
    return out;
}

std::optional<ChipTable::StreamFacts> ChipTable::findByChipId(int32_t chipId) const
{
    QMutexLocker locker(&m_lock);
    for (const auto &entry : m_records) {
        const ChipDefinition &d = entry.second;
        if (d.ChipID == chipId)
            return StreamFacts{d.VidType, d.DifferCompValue, d.Threshold_Min};
    }
    return std::nullopt;
}

void ChipTable::clear()
{
    QMutexLocker locker(&m_lock);
    m_records.clear();
}

int ChipTable::addListener(Listener listener)
{
    QMutexLocker locker(&m_lock);
    // Ids start at 1 and are not reused after removeListener.
    const int id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    return id;
}

void ChipTable::removeListener(int id)
{
    QMutexLocker locker(&m_lock);
    // Erasing an unknown id does nothing.
    m_listeners.erase(id);
}

void ChipTable::storeAndTell(const QString &name, const ChipDefinition &record)
{
    // Copied under the lock and run after its release, so a listener may call back into the table
    // without deadlocking; one removed meanwhile may still run once.
    std::vector<Listener> listeners;
    {
        QMutexLocker locker(&m_lock);
        m_records[name] = record;
        for (const auto &entry : m_listeners)
            listeners.push_back(entry.second);
    }
    for (const Listener &listener : listeners)
        listener(name);
}
