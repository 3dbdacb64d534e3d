#pragma once

#include "TableRowStore.h"
#include "TableRowWindow.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>

struct SampleSet;

// The table view's model: reads the rows straight from a TableRowStore. Written
// cells are bold black text on the colour of their column kind; cells left
// empty have no text and no colour.
//
// The model holds a window of the stored rows (TableRowWindow): model row r is
// stored row Window().first() + r. A list keeps bookkeeping per row it holds
// and recounts all of it when rows come, so it never holds the whole history.
// When the window moves with its size unchanged, its rows change their data
// (dataChanged) rather than their number, and windowMoved() tells the list to
// carry over what it keeps per row (selection, current row).
//
// Appending only fills the store. The model announces the new columns and rows
// when Publish() is called, so the owner publishes at a bounded rate and never
// per sample set.
class SampleTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Cell backgrounds, COLORREF (0x00BBGGRR).
    static constexpr uint32_t kTimeColour = 0x00ACCEE6;
    static constexpr uint32_t kBaseColour = 0x00B7D5D6;
    static constexpr uint32_t kCurrentColour = 0x00C0C0C0;
    static constexpr uint32_t kDifferenceColour = 0x00C7EDBE;

    // The list's scroll bar counts rows as a 32-bit number, and a row costs
    // memory however compact. Beyond this many rows the oldest are dropped, a
    // block at a time.
    static constexpr int kDefaultRowLimit = 100'000'000;
    static constexpr int kDefaultDropBlock = 1 << 20;

    explicit SampleTableModel(QObject *parent = nullptr);
    // Another limit (the block a multiple of TableRowStore::kRowsPerChunk), for tests.
    void SetRowLimit(int rows, int dropBlock);

    // Reads and stores frames in `frames` (shared with the waveforms); clears.
    void ShareFrames(std::shared_ptr<FrameHistory> frames);
    // Stores the set's rows; they show after the next Publish().
    void AppendSampleSet(const SampleSet &set, unsigned kindMask);
    // Announces the columns and rows stored since the last call and moves the
    // window to the newest rows; false when there was nothing new.
    bool Publish();
    // Moves the window so that stored rows top .. top + page - 1 are in it,
    // with room around them; false when they already were.
    bool ShowRows(uint64_t top, int page);
    const TableRowWindow &Window() const { return m_window; }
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

    // Rows the window holds, for lists and tests.
    static constexpr int kWindowRows = 16384;

signals:
    // The window is about to start at another stored row, and has: its rows
    // then stand for other stored rows.
    void windowAboutToMove();
    void windowMoved();
    // The oldest `rows` stored rows are about to leave; the others then move
    // up by as many (rows leaving the window's start are removed rows).
    void oldestRowsDropping(quint64 rows);

private:
    // Changes the window to `next`, announcing rows added or removed at its end
    // and, if it now starts elsewhere, the change of all its data.
    void moveWindow(const TableRowWindow &next);
    // Around the store forgetting its oldest `rows` rows.
    void beginDrop(uint64_t rows);
    void endDrop();

    TableRowStore m_store;
    TableRowWindow m_window{kWindowRows};
    TableRowWindow m_afterDrop{kWindowRows};
    int m_dropGone = 0;
    int m_publishedColumns = 0;
    int m_rowLimit = kDefaultRowLimit;
    int m_dropBlock = kDefaultDropBlock;
    QFont m_boldFont;
};
