/*
 * Makes a QTableView whose model holds only a window of the rows work over the whole history. A
 * second scroll bar over the whole history is laid exactly over the list's own bar. Moving either
 * bar, or the cursor, leads to ScrollToHistoryRow, which moves the model's window and then sets
 * both bars. The selection, anchor and current row are kept by history row: recordSelection copies
 * the list's state into them before the window moves, and applySelection writes it back
 * afterwards. Drops of the oldest rows shift these records, and resets clear them.
 */
#include "SampleTableView.h"

#include "RefreshPacer.h"
#include "SampleTableModel.h"
#include "platform/ThreadCpuTime.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>
#include <utility>

SampleTableView::SampleTableView(SampleTableModel &model, RefreshPacer &pacer, QWidget *parent)
    : QTableView(parent), m_model(model), m_pacer(pacer)
{
    setModel(&model);
    m_historyBar = new QScrollBar(Qt::Vertical, this);
    // It covers the list's own bar whole: what lies beneath need not be painted.
    m_historyBar->setAttribute(Qt::WA_OpaquePaintEvent);
    m_historyBar->hide();
    // The history bar's value is a history row, so dragging it asks for that row at the top.
    connect(m_historyBar, &QScrollBar::valueChanged, this, [this](int value) { ScrollToHistoryRow(uint64_t(value)); });
    QScrollBar *own = verticalScrollBar();
    connect(own, &QScrollBar::valueChanged, this, &SampleTableView::onListScrolled);
    // The list bar's range changes with its rows and layout, so the history bar is set again each
    // time.
    connect(own, &QScrollBar::rangeChanged, this, &SampleTableView::syncHistoryBar);
    own->installEventFilter(this);
    // When the list bar sits in a widget between it and the view, that widget's moves and resizes
    // also reposition the history bar.
    if (own->parentWidget() != this)
        own->parentWidget()->installEventFilter(this);

    // The record is taken before the window moves and applied after it moves, while the rows still
    // stand for their old frames.
    connect(&model, &SampleTableModel::windowAboutToMove, this, &SampleTableView::recordSelection);
    connect(&model, &SampleTableModel::windowMoved, this, &SampleTableView::applySelection);
    connect(&model, &SampleTableModel::oldestRowsDropping, this, &SampleTableView::onOldestRowsDropping);
    connect(&model, &SampleTableModel::modelReset, this, &SampleTableView::onModelReset);
}

void SampleTableView::paintEvent(QPaintEvent *event)
{
    // A wide list paints slowly.
    const double before = ThreadCpuSeconds();
    QTableView::paintEvent(event);
    // The thread's CPU time is measured rather than wall time, so the pacer counts only the work
    // of painting.
    m_pacer.AddDrawCpu(ThreadCpuSeconds() - before);
}

int SampleTableView::pageRows() const
{
    // The row height is at least 1, so this never divides by zero: a 300-pixel viewport with
    // 24-pixel rows gives 12 + 1 = 13 rows.
    return viewport()->height() / std::max(verticalHeader()->defaultSectionSize(), 1) + 1;
}

void SampleTableView::ShowNewest()
{
    scrollToBottom();
    syncHistoryBar();
}

void SampleTableView::ScrollToHistoryRow(uint64_t row)
{
    const int countBefore = m_model.Window().count();
    // This may move the window, which emits the model's signals that record and restore the
    // selection.
    m_model.ShowRows(row, pageRows());
    // Rows added to the window reach the scroll bar's range only at the next layout.
    if (m_model.Window().count() != countBefore)
        executeDelayedItemsLayout();
    const TableRowWindow &window = m_model.Window();
    {
        const bool wasSyncing = std::exchange(m_syncing, true);
        // The list bar is set to the row's place in the window, guarded so onListScrolled does not
        // go round again. With the window at 1000, row 1020 gives 20; a row before the window
        // gives 0 rather than wrapping.
        verticalScrollBar()->setValue(int(std::min<uint64_t>(row - std::min(row, window.first()), INT_MAX)));
        m_syncing = wasSyncing;
    }
    syncHistoryBar();
}

void SampleTableView::onListScrolled(int value)
{
    if (m_syncing)
        return;
    // The wheel, the keys or a drag moved the list within its window: keep
    // the window around what is shown.
    ScrollToHistoryRow(m_model.Window().historyRow(value));
}

void SampleTableView::syncHistoryBar()
{
    const TableRowWindow &window = m_model.Window();
    const QScrollBar *own = verticalScrollBar();
    // This is blocked so that setting the range and value does not scroll back through
    // ScrollToHistoryRow.
    const QSignalBlocker blocker(m_historyBar);
    const uint64_t beyond = window.total() - uint64_t(window.count());
    // The range is the rows outside the window plus the list bar's maximum: 100,000 rows with a
    // 16,384-row window and a maximum of 16,370 give 83,616 + 16,370 = 99,986.
    m_historyBar->setRange(0, int(std::min<uint64_t>(beyond + uint64_t(own->maximum()), INT_MAX)));
    m_historyBar->setPageStep(own->pageStep());
    m_historyBar->setSingleStep(own->singleStep());
    m_historyBar->setValue(int(std::min<uint64_t>(window.first() + uint64_t(own->value()), INT_MAX)));
}

void SampleTableView::placeHistoryBar()
{
    const QScrollBar *own = verticalScrollBar();
    // The bar is visible to the view, so the check ignores whether the window itself is shown.
    const bool shown = own->isVisibleTo(this);
    if (shown) {
        m_historyBar->setGeometry(QRect(own->mapTo(this, QPoint(0, 0)), own->size()));
        m_historyBar->raise();
    }
    m_historyBar->setVisible(shown);
}

bool SampleTableView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // The list's own bar lies under the history bar whole: painting it is wasted.
        if (watched == verticalScrollBar() && m_historyBar->isVisible())
            return true;
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // Any move, resize or change in visibility of the list bar moves the history bar with it.
        placeHistoryBar();
        break;
    default:
        break;
    }
    return QTableView::eventFilter(watched, event);
}

void SampleTableView::focusInEvent(QFocusEvent *event)
{
    // moveCursor calls made inside the base handler see this flag and treat the call as gaining
    // the focus, not as a key.
    m_focusing = true;
    QTableView::focusInEvent(event);
    m_focusing = false;
}

QModelIndex SampleTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const TableRowWindow &window = m_model.Window();
    if (window.total() == 0)
        return QTableView::moveCursor(cursorAction, modifiers);
    const bool valid = currentIndex().isValid();
    if (m_focusing) {
        // Gaining the focus without a current row makes the history's first
        // row current, without scrolling there.
        if (valid || window.first() == 0)
            return QTableView::moveCursor(cursorAction, modifiers);
        // The history's first row is recorded as current without moving the window; the invalid
        // index leaves the list's cursor alone.
        m_hasCurrent = true;
        m_currentRow = 0;
        m_currentColumn = 0;
        return QModelIndex();
    }
    const bool control = modifiers & Qt::ControlModifier;
    if (cursorAction == MoveHome && control) {
        ScrollToHistoryRow(0);
        return m_model.index(0, 0);
    }
    if (cursorAction == MoveEnd && control) {
        // The total is not zero here, so total - 1 is the last history row; after the move the
        // window's last row shows it.
        ScrollToHistoryRow(window.total() - 1);
        return m_model.index(window.count() - 1, m_model.columnCount() - 1);
    }
    // Moving on from a current row outside the window, or from none (the first row).
    if (!valid)
        ScrollToHistoryRow(m_hasCurrent ? m_currentRow : 0);
    return QTableView::moveCursor(cursorAction, modifiers);
}

void SampleTableView::updateGeometries()
{
    QTableView::updateGeometries();
    if (m_historyBar) // not yet while the constructor sets the model
        syncHistoryBar();
}

QItemSelectionModel::SelectionFlags SampleTableView::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    // A click or key that replaces the selection replaces it outside the window too.
    if (command & QItemSelectionModel::Clear)
        m_selected.Clear();
    const TableRowWindow &window = m_model.Window();
    // The Current flag marks an extension, such as Shift with a click or key.
    if (command & QItemSelectionModel::Current) {
        // Extending: from the anchor, or else from the row current until now.
        if (!m_hasAnchor && currentIndex().isValid()) {
            m_hasAnchor = true;
            m_anchorRow = window.historyRow(currentIndex().row());
        }
        // This is kept for setSelection, which then takes the target from the current index rather
        // than from the mouse position.
        m_extendingByKey = event && event->type() == QEvent::KeyPress;
    } else if (command != QItemSelectionModel::NoUpdate && index.isValid()) {
        m_hasAnchor = true;
        m_anchorRow = window.historyRow(index.row());
        // What was selected before this anchor stays beside later extensions: nothing when this
        // command clears, otherwise the whole selection now, as with a Ctrl-click.
        m_committed = command & QItemSelectionModel::Clear ? RowRangeSet() : SelectedNow();
    }
    return command;
}

void SampleTableView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // A key moves the current row first; the mouse gives the row it is over.
    const QModelIndex target = m_extendingByKey ? currentIndex() : indexAt(rect.bottomRight());
    if (!(command & QItemSelectionModel::Current) || !m_hasAnchor || !target.isValid()) {
        QTableView::setSelection(rect, command);
        return;
    }
    // From the anchor's frame to the target's, wherever the anchor lies now,
    // beside what was selected before the anchor was set.
    const TableRowWindow &window = m_model.Window();
    const uint64_t to = window.historyRow(target.row());
    // Both ends are history rows, and the end is exclusive: anchor 500 and target 20 give rows
    // [20, 501).
    const uint64_t first = std::min(m_anchorRow, to), last = std::max(m_anchorRow, to) + 1;
    // Starting again from the committed set each time lets an extension that shrinks give its rows
    // back.
    m_selected = m_committed;
    m_selected.Replace(first, last, {{first, last}});
    const QModelIndex current = currentIndex();
    m_hasCurrent = current.isValid();
    if (m_hasCurrent) {
        m_currentRow = window.historyRow(current.row());
        m_currentColumn = current.column();
    }
    applySelection();
}

void SampleTableView::selectAll()
{
    QTableView::selectAll();
    const uint64_t total = m_model.Window().total();
    // The base call selects only the window's rows; the record takes every history row.
    m_selected.Replace(0, total, {{0, total}});
}

RowRangeSet SampleTableView::SelectedNow() const
{
    RowRangeSet now = m_selected;
    const QItemSelectionModel *selection = selectionModel();
    const TableRowWindow &window = m_model.Window();
    // When nothing is selected anywhere, the record is returned as it is, without walking the
    // list's selection.
    if (!now.empty() || selection->hasSelection()) {
        std::vector<RowRangeSet::Range> shown;
        for (const QItemSelectionRange &range : selection->selection())
            shown.push_back({window.historyRow(range.top()), window.historyRow(range.bottom()) + 1});
        // The window's part of the record is replaced by what the list holds, so a deselection
        // made there also counts.
        now.Replace(window.first(), window.first() + uint64_t(window.count()), std::move(shown));
    }
    return now;
}

void SampleTableView::recordSelection()
{
    QItemSelectionModel *selection = selectionModel();
    const TableRowWindow &window = m_model.Window();
    m_selected = SelectedNow();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid()) {
        m_hasCurrent = true;
        m_currentRow = window.historyRow(current.row());
        m_currentColumn = current.column();
    } else if (m_hasCurrent && window.windowRow(m_currentRow) >= 0) {
        m_hasCurrent = false; // cleared while shown
    }
}

void SampleTableView::applySelection()
{
    QItemSelectionModel *selection = selectionModel();
    const TableRowWindow &window = m_model.Window();
    const int lastColumn = m_model.columnCount() - 1;
    if (!m_selected.empty() || selection->hasSelection()) {
        QItemSelection shown;
        // Each recorded range inside the window becomes a selection of whole rows, from column 0
        // to the last column.
        for (const RowRangeSet::Range &range : m_selected.Within(window.first(), window.first() + uint64_t(window.count())))
            shown.select(m_model.index(window.windowRow(range.begin), 0),
                         m_model.index(window.windowRow(range.end - 1), lastColumn));
        selection->select(shown, QItemSelectionModel::ClearAndSelect);
    }
    // Restoring the current row must not scroll to it.
    const bool autoScroll = hasAutoScroll();
    setAutoScroll(false);
    // windowRow gives a negative row when the history row lies outside the window, and the current
    // index is then cleared.
    const int currentRow = m_hasCurrent ? window.windowRow(m_currentRow) : -1;
    if (currentRow >= 0)
        selection->setCurrentIndex(m_model.index(currentRow, m_currentColumn), QItemSelectionModel::NoUpdate);
    else if (selection->currentIndex().isValid())
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    setAutoScroll(autoScroll);
}

const RowRangeSet &SampleTableView::SelectedRows()
{
    // Recording first brings in what the list changed since the window last moved.
    recordSelection();
    return m_selected;
}

void SampleTableView::onOldestRowsDropping(quint64 rows)
{
    // The list's state is recorded while its rows still stand for the old history rows, then every
    // record is shifted.
    recordSelection();
    m_selected.DropOldest(rows);
    m_committed.DropOldest(rows);
    // An anchor or current row among the dropped rows is forgotten; the others move up, so current
    // row 300 after a drop of 256 becomes 44.
    if (m_hasAnchor && m_anchorRow < rows)
        m_hasAnchor = false;
    else if (m_hasAnchor)
        m_anchorRow -= rows;
    if (m_hasCurrent && m_currentRow < rows)
        m_hasCurrent = false;
    else if (m_hasCurrent)
        m_currentRow -= rows;
}

void SampleTableView::onModelReset()
{
    // After a reset no recorded history row stands for its old frame, so all selection records are
    // forgotten.
    m_selected.Clear();
    m_committed.Clear();
    m_hasAnchor = false;
    m_hasCurrent = false;
}
