/*
 * Shows a window of a TableRowStore's rows to Qt views and turns store changes into Qt's insert,
 * remove and reset notifications. Appends only fill the store. Publish trims the oldest rows over
 * the limit, announces new columns and follows the newest rows through moveWindow. moveWindow
 * announces rows added or removed at the window's end, plus a change of all data when the window
 * starts elsewhere. Every drop, from Publish or from the store's own handler, is bracketed by
 * beginDrop and then endDrop around the store's change.
 */
#include "SampleTableModel.h"

#include "ColorRefToQColor.h"
#include "model/SampleSet.h"

#include <QBrush>

#include <algorithm>
#include <climits>

SampleTableModel::SampleTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_boldFont.setBold(true);
    // Rows that the memory budget takes leave the list at once.
    m_store.SetDropHandler([this](uint64_t rows, bool before) {
        if (before)
            beginDrop(rows);
        else
            endDrop();
    });
}

void SampleTableModel::ShareFrames(std::shared_ptr<FrameHistory> frames)
{
    // Every cell may change with the frames, so the whole model resets and the window and
    // published columns start over.
    beginResetModel();
    m_store.ShareFrames(std::move(frames));
    m_window.Clear();
    m_publishedColumns = 0;
    endResetModel();
}

void SampleTableModel::SetBaseFont(const QFont &font)
{
    m_boldFont = font;
    m_boldFont.setBold(true);
}

void SampleTableModel::AppendSampleSet(const SampleSet &set, unsigned kindMask)
{
    m_store.AppendSampleSet(set, kindMask);
}

void SampleTableModel::SetRowLimit(int rows, int dropBlock)
{
    m_rowLimit = rows;
    m_dropBlock = dropBlock;
}

bool SampleTableModel::Publish()
{
    bool changed = false;
    if (m_store.rowCount() > uint64_t(m_rowLimit)) {
        const uint64_t excess = m_store.rowCount() - uint64_t(m_rowLimit);
        // This is the row count rounded down to whole chunks, so the drop never reaches the
        // newest, partly filled chunk.
        const uint64_t whole = m_store.rowCount() - m_store.rowCount() % TableRowStore::kRowsPerChunk;
        // The excess rounds up to whole blocks: 1,300,000 rows over a 1,000,000 limit with blocks
        // of 1,048,576 drops 1,048,576 rows, unless fewer whole-chunk rows exist.
        const uint64_t drop = std::min<uint64_t>((excess + m_dropBlock - 1) / m_dropBlock * m_dropBlock, whole);
        beginDrop(drop);
        m_store.DropOldestRows(drop);
        endDrop();
        changed = true;
    }
    if (m_publishedColumns < m_store.columnCount()) {
        // All unpublished columns are announced as one insertion, from the first unannounced
        // column to the last stored one.
        beginInsertColumns(QModelIndex(), m_publishedColumns, m_store.columnCount() - 1);
        m_publishedColumns = m_store.columnCount();
        endInsertColumns();
        changed = true;
    }
    // The scroll bar counts rows as an int.
    const uint64_t rows = std::min<uint64_t>(m_store.rowCount(), INT_MAX);
    if (m_window.total() != rows)
        changed = true;
    if (!changed)
        return false;
    // A copy is moved so that moveWindow can compare the old window with the new one.
    TableRowWindow next = m_window;
    next.Follow(rows);
    moveWindow(next);
    return true;
}

bool SampleTableModel::ShowRows(uint64_t top, int page)
{
    TableRowWindow next = m_window;
    // Reach on the copy reports whether the window has to move at all; if not, nothing is
    // announced.
    if (!next.Reach(top, page))
        return false;
    moveWindow(next);
    return true;
}

void SampleTableModel::moveWindow(const TableRowWindow &next)
{
    const int before = m_window.count();
    const bool moved = next.first() != m_window.first();
    if (moved)
        emit windowAboutToMove();
    // Only the change in count is announced, as rows added or removed at the end; rows that stay
    // are refreshed below when the start moved.
    if (next.count() > before) {
        beginInsertRows(QModelIndex(), before, next.count() - 1);
        m_window = next;
        endInsertRows();
    } else if (next.count() < before) {
        beginRemoveRows(QModelIndex(), next.count(), before - 1);
        m_window = next;
        endRemoveRows();
    } else {
        m_window = next;
    }
    if (!moved)
        return;
    // Skipped when the window has no rows or no columns, where the index of the last cell would be
    // invalid.
    if (m_window.count() > 0 && m_publishedColumns > 0)
        emit dataChanged(index(0, 0), index(m_window.count() - 1, m_publishedColumns - 1));
    emit windowMoved();
}

void SampleTableModel::beginDrop(uint64_t rows)
{
    // The rows that stay keep their place in the window; those that leave
    // from its start leave the list as removed rows.
    emit oldestRowsDropping(rows);
    // The window after the drop is worked out on a copy while the rows still exist, since
    // beginRemoveRows must come first; endDrop installs it.
    m_afterDrop = m_window;
    m_dropGone = m_afterDrop.DropOldest(rows);
    // Only rows leaving from the window's start are announced as removed; the stored rows that
    // stay keep their place in the window.
    if (m_dropGone > 0)
        beginRemoveRows(QModelIndex(), 0, m_dropGone - 1);
}

void SampleTableModel::endDrop()
{
    m_window = m_afterDrop;
    if (m_dropGone > 0)
        endRemoveRows();
}

void SampleTableModel::Clear()
{
    beginResetModel();
    m_store.Clear();
    m_window.Clear();
    m_publishedColumns = 0;
    endResetModel();
}

int SampleTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_window.count();
}

int SampleTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_publishedColumns;
}

QVariant SampleTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int column = index.column();
    // Alignment is answered for every cell, even an empty one, before the store is read.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::ForegroundRole && role != Qt::FontRole)
        return QVariant();
    // A cell left empty has no text and no colour.
    int value;
    // The model row is mapped to its stored row through the window before the store is asked for
    // the cell.
    if (!m_store.cell(m_window.historyRow(index.row()), column, value))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return QString::number(value);
    case Qt::BackgroundRole:
        return QBrush(CellColour(column));
    case Qt::ForegroundRole:
        return QBrush(Qt::black);
    default: // Qt::FontRole
        return m_boldFont;
    }
}

QColor SampleTableModel::CellColour(int column)
{
    static const uint32_t kColours[4] = {kTimeColour, kBaseColour, kCurrentColour, kDifferenceColour};
    // Column 0 takes the time colour, and the rest cycle base, current, difference: column 4 gives
    // 1 + (3 % 3) = 1, the base colour.
    return ColorRefToQColor(kColours[column == 0 ? 0 : 1 + (column - 1) % 3]);
}

QVariant SampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_store.header(section);
    if (role == Qt::ToolTipRole)
        return m_store.headerToolTip(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}
