#pragma once

#include "RowRangeSet.h"

#include <QTableView>

class QScrollBar;
class RefreshPacer;
class SampleTableModel;

// The table page's list. Its model holds only a window of the history (see
// SampleTableModel), so the list's own vertical scroll bar spans that window;
// a scroll bar over the whole history lies exactly over it and looks the same.
// Moving either one, the wheel or the keys moves the window along, so every row
// stays reachable; Ctrl+Home and Ctrl+End reach the ends of the history. The
// selected rows and the current row are kept by history row, so they stay on
// their frames while the window moves. Paints count against the refresh pace.
class SampleTableView : public QTableView
{
    Q_OBJECT
public:
    SampleTableView(SampleTableModel &model, RefreshPacer &pacer, QWidget *parent = nullptr);

    // Shows the newest rows, after the model published them.
    void ShowNewest();
    // Scrolls so that history row `row` is the top one (as far as the end allows).
    void ScrollToHistoryRow(uint64_t row);
    // The scroll bar over the whole history.
    QScrollBar *HistoryBar() const { return m_historyBar; }
    // The selected history rows.
    const RowRangeSet &SelectedRows();
    // Selects every row of the history.
    void selectAll() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void updateGeometries() override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onListScrolled(int value);
    // The record of selected rows with the window's part as the list holds it now.
    RowRangeSet SelectedNow() const;
    // Takes the selection and current row of the rows shown into the history's record.
    void recordSelection();
    // Selects, in the window's rows, what the record holds.
    void applySelection();
    void onOldestRowsDropping(quint64 rows);
    void onModelReset();
    void syncHistoryBar();
    void placeHistoryBar();
    // Rows that fit into the list, the last one partly.
    int pageRows() const;

    SampleTableModel &m_model;
    RefreshPacer &m_pacer;
    QScrollBar *m_historyBar = nullptr;
    bool m_syncing = false;
    bool m_focusing = false;
    mutable RowRangeSet m_selected; // cleared when the view decides to replace the selection
    // Where a Shift-extension starts, by history row: the list's own anchor is
    // a row of the window, another frame once the window has moved.
    mutable bool m_hasAnchor = false;
    mutable uint64_t m_anchorRow = 0;
    mutable RowRangeSet m_committed; // what stays selected beside the extension
    mutable bool m_extendingByKey = false;
    bool m_hasCurrent = false;
    uint64_t m_currentRow = 0;
    int m_currentColumn = 0;
};
