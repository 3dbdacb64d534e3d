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
        const int shownGone = int(std::min<uint64_t>(rows, uint64_t(m_publishedRows)));
        if (shownGone == 0)
            return;
        if (before) {
            beginRemoveRows(QModelIndex(), 0, shownGone - 1);
        } else {
            m_publishedRows -= shownGone;
            endRemoveRows();
        }
    });
}

void SampleTableModel::ShareFrames(std::shared_ptr<FrameHistory> frames)
{
    beginResetModel();
    m_store.ShareFrames(std::move(frames));
    m_publishedRows = 0;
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
        const uint64_t whole = m_store.rowCount() - m_store.rowCount() % TableRowStore::kRowsPerChunk;
        const uint64_t drop = std::min<uint64_t>((excess + m_dropBlock - 1) / m_dropBlock * m_dropBlock, whole);
        const int shownGone = int(std::min<uint64_t>(drop, uint64_t(m_publishedRows)));
        if (shownGone > 0)
            beginRemoveRows(QModelIndex(), 0, shownGone - 1);
        m_store.DropOldestRows(drop);
        m_publishedRows -= shownGone;
        if (shownGone > 0)
            endRemoveRows();
        changed = true;
    }
    if (m_publishedColumns < m_store.columnCount()) {
        beginInsertColumns(QModelIndex(), m_publishedColumns, m_store.columnCount() - 1);
        m_publishedColumns = m_store.columnCount();
        endInsertColumns();
        changed = true;
    }
    const int rows = int(std::min<uint64_t>(m_store.rowCount(), INT_MAX));
    if (m_publishedRows < rows) {
        beginInsertRows(QModelIndex(), m_publishedRows, rows - 1);
        m_publishedRows = rows;
        endInsertRows();
        changed = true;
    }
    return changed;
}

void SampleTableModel::Clear()
{
    beginResetModel();
    m_store.Clear();
    m_publishedRows = 0;
    m_publishedColumns = 0;
    endResetModel();
}

int SampleTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_publishedRows;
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
    switch (role) {
    case Qt::DisplayRole: {
        int value;
        if (m_store.cell(uint64_t(index.row()), column, value))
            return QString::number(value);
        return QVariant();
    }
    case Qt::BackgroundRole: {
        int value;
        if (!m_store.cell(uint64_t(index.row()), column, value))
            return QVariant();
        return QBrush(CellColour(column));
    }
    case Qt::ForegroundRole: {
        int value;
        if (!m_store.cell(uint64_t(index.row()), column, value))
            return QVariant();
        return QBrush(Qt::black);
    }
    case Qt::FontRole: {
        int value;
        if (!m_store.cell(uint64_t(index.row()), column, value))
            return QVariant();
        return m_boldFont;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

QColor SampleTableModel::CellColour(int column)
{
    static const uint32_t kColours[4] = {kTimeColour, kBaseColour, kCurrentColour, kDifferenceColour};
    return ColorRefToQColor(kColours[column == 0 ? 0 : 1 + (column - 1) % 3]);
}

QVariant SampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_store.header(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}
