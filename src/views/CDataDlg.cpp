/*
 * The table page ties a SampleTableModel to a SampleTableView and paces their updates with a
 * RefreshPacer. Incoming sets are appended to the model at once, using the current kind mask, and
 * the pacer is told that something changed. When the pacer fires, Refresh publishes the stored
 * rows and scrolls to the newest. Any pending refresh is cancelled before the store is cleared or
 * replaced, and before a refresh forced by RefreshNow.
 */
#include "CDataDlg.h"

#include "IsOnScreen.h"
#include "SampleCellDelegate.h"
#include "SampleTableModel.h"
#include "SampleTableView.h"
#include "model/SampleSet.h"

#include <QHeaderView>

#include <algorithm>
#include <climits>

CDataDlg::CDataDlg(QWidget *parent) : CDialogEx(IDD, 8, parent, true)
{
    // The size is given in dialog units, 316 by 182, and converted to pixels.
    resize(MapDialogRect(0, 0, 316, 182).size());
    m_model = new SampleTableModel(this);
    m_model->SetBaseFont(font());

    // The view is handed the same pacer that drives this page's refreshes.
    m_list = new SampleTableView(*m_model, m_pacer, this);
    SetControlId(m_list, IDC_LIST);
    m_list->setItemDelegate(new SampleCellDelegate(*m_model, m_list));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);
    m_list->setCornerButtonEnabled(false);
    m_list->verticalHeader()->hide();
    // Fixed sizes: sizing rows or columns to their contents would visit every row.
    m_list->verticalHeader()->setMinimumSectionSize(1);
    m_list->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->horizontalHeader()->setMinimumSectionSize(1);
    m_list->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_list->horizontalHeader()->setHighlightSections(false);
    // The list fills the dialog, and resizeEvent keeps it that way.
    m_list->setGeometry(rect());

    // A page behind the waveforms only stores: showing it lists what came
    // meanwhile and scrolls to the bottom, which a hidden list cannot do.
    m_pacer.SetOnScreenCheck([this] { return IsOnScreen(this); }, [this] { return isVisible(); });
    connect(&m_pacer, &RefreshPacer::refresh, this, &CDataDlg::Refresh);
}

void CDataDlg::OnSampleSet(const SampleSet &set)
{
    // The mask is applied when rows are appended, so toggling a kind later leaves stored rows as
    // they are.
    m_model->AppendSampleSet(set, m_kindMask);
    m_pacer.Changed();
}

void CDataDlg::ShareFrames(std::shared_ptr<FrameHistory> frames)
{
    m_pacer.Cancel();
    m_model->ShareFrames(std::move(frames));
}

void CDataDlg::RefreshNow()
{
    m_pacer.Cancel();
    Refresh();
}

void CDataDlg::Refresh()
{
    // ShowNewest runs only when Publish returns true.
    if (m_model->Publish())
        m_list->ShowNewest();
}

void CDataDlg::OnShowCurrent(int show)
{
    // Bit 2 stands for current cells and bit 1 for base cells. The mask starts at 7, and neither
    // handler changes bit 4.
    m_kindMask = show ? (m_kindMask | 2u) : (m_kindMask & ~2u);
}

void CDataDlg::OnShowBase(int show)
{
    m_kindMask = show ? (m_kindMask | 1u) : (m_kindMask & ~1u);
}

void CDataDlg::OnAcquisitionEnd()
{
    m_pacer.Cancel();
    m_model->Clear();
}

int CDataDlg::RowCount() const
{
    // The store counts rows in 64 bits, so the count is clamped to INT_MAX.
    return int(std::min<uint64_t>(m_model->Store().rowCount(), INT_MAX));
}

int CDataDlg::ColumnCount() const
{
    return m_model->Store().columnCount();
}

QString CDataDlg::HeaderText(int column) const
{
    return m_model->Store().header(column);
}

QString CDataDlg::CellText(int row, int column) const
{
    return m_model->Store().cellText(uint64_t(row), column);
}

void CDataDlg::showEvent(QShowEvent *event)
{
    CDialogEx::showEvent(event);
    // Showing the page schedules a refresh, so rows stored while it was hidden get listed.
    m_pacer.Changed();
}

void CDataDlg::resizeEvent(QResizeEvent *event)
{
    CDialogEx::resizeEvent(event);
    m_list->setGeometry(rect());
}
