#pragma once

#include "ChipDefinition.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

// The process-wide chip catalogue: upper-case chip name -> ChipDefinition, ordered
// by the UTF-16 code units of the names. One lock guards it, so the reader thread's
// look-up by chip identifier never races with a page inserting a record.
class ChipTable
{
public:
    static ChipTable &instance();

    // Returns a copy of the record, inserting an empty one when the name is absent.
    ChipDefinition lookup(const QString &name);
    // Replaces the record stored under the name, whole.
    void store(const QString &name, const ChipDefinition &record);
    bool contains(const QString &name) const;
    int size() const;
    bool isEmpty() const { return size() == 0; }
    // Chip names in key order.
    QStringList names() const;

    // Chip-derived values that the frame parser needs.
    struct StreamFacts
    {
        int32_t VidType;
        int32_t DifferCompValue;
        int32_t Threshold_Min;
    };
    // The first record in key order whose ChipID equals the identifier.
    std::optional<StreamFacts> findByChipId(int32_t chipId) const;

    void clear();

    // Whoever shows a record hears when another part changed it (a
    // write-back into a header): called with the chip's name after the store,
    // on the thread that stored, outside the lock.
    using Listener = std::function<void(const QString &name)>;
    int addListener(Listener listener);
    void removeListener(int id);
    // store() and then every listener told.
    void storeAndTell(const QString &name, const ChipDefinition &record);

private:
    mutable QMutex m_lock;
    std::map<QString, ChipDefinition> m_records; // QString's < is ordinal on UTF-16
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
};
