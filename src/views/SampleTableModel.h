#pragma once

#include "TableRowStore.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>

struct SampleSet;

// The table view's model: reads the rows straight from a TableRowStore. Written
// cells are bold black text on the colour of their column kind; cells left
// empty have no text and no colour.
//
// Appending only fills the store. The model announces the new columns and rows
// when Publish() is called: every announcement of rows makes the view's row
// header recount all its rows once, so the owner publishes at a bounded rate
// and never per sample set.
class SampleTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Cell backgrounds, COLORREF (0x00BBGGRR).
    static constexpr uint32_t kTimeColour = 0x00ACCEE6;
    static constexpr uint32_t kBaseColour = 0x00B7D5D6;
    static constexpr uint32_t kCurrentColour = 0x00C0C0C0;
    static constexpr uint32_t kDifferenceColour = 0x00C7EDBE;

    // The list measures its height in pixels as a 32-bit number: past about
    // 113 million rows of 19 pixels it would overflow. Beyond this many rows the
    // oldest are dropped, a block at a time.
    static constexpr int kDefaultRowLimit = 100'000'000;
    static constexpr int kDefaultDropBlock = 1 << 20;

    explicit SampleTableModel(QObject *parent = nullptr);
    // Another limit (the block a multiple of TableRowStore::kRowsPerChunk), for tests.
    void SetRowLimit(int rows, int dropBlock);

    // Reads and stores frames in `frames` (shared with the waveforms); clears.
    void ShareFrames(std::shared_ptr<FrameHistory> frames);
    // Stores the set's rows; they show after the next Publish().
    void AppendSampleSet(const SampleSet &set, unsigned kindMask);
    // Announces the columns and rows stored since the last call; false when
    // there was nothing new.
    bool Publish();
    // Removes all rows and columns at once.
    void Clear();
    // The font whose bold form the written cells use.
    void SetBaseFont(const QFont &font);

    const TableRowStore &Store() const { return m_store; }
    const QFont &BoldFont() const { return m_boldFont; }
    // The background of a written cell in this column.
    static QColor CellColour(int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TableRowStore m_store;
    int m_publishedRows = 0;
    int m_publishedColumns = 0;
    int m_rowLimit = kDefaultRowLimit;
    int m_dropBlock = kDefaultDropBlock;
    QFont m_boldFont;
};
