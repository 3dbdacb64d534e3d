#include "CDataDlg.h"

#include "IsOnScreen.h"
#include "SampleTableModel.h"
#include "model/SampleSet.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <climits>

namespace {

// A list that tells how long its last paint took, so that refreshing can
// leave room for it.
class TimedTableView : public QTableView
{
public:
    using QTableView::QTableView;
    qint64 lastPaintNs = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QElapsedTimer spent;
        spent.start();
        QTableView::paintEvent(event);
        lastPaintNs = spent.nsecsElapsed();
    }
};

} // namespace

CDataDlg::CDataDlg(QWidget *parent) : CDialogEx(IDD, 8, parent, true)
{
    resize(MapDialogRect(0, 0, 316, 182).size());
    m_model = new SampleTableModel(this);
    m_model->SetBaseFont(font());

    m_list = new TimedTableView(this);
    SetControlId(m_list, IDC_LIST);
    m_list->setModel(m_model);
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
    m_list->setGeometry(rect());

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshIntervalMs);
    // A page behind the waveforms only stores: showing it lists what came
    // meanwhile and scrolls to the bottom, which a hidden list cannot do.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (IsOnScreen(this))
            Refresh();
        else if (isVisible())
            m_refreshTimer.start(); // minimised or covered: look again later
    });
}

void CDataDlg::OnSampleSet(const SampleSet &set)
{
    m_model->AppendSampleSet(set, m_kindMask);
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void CDataDlg::ShareFrames(std::shared_ptr<FrameHistory> frames)
{
    m_refreshTimer.stop();
    m_model->ShareFrames(std::move(frames));
}

void CDataDlg::RefreshNow()
{
    m_refreshTimer.stop();
    Refresh();
}

void CDataDlg::Refresh()
{
    QElapsedTimer spent;
    spent.start();
    if (m_model->Publish())
        m_list->scrollToBottom();
    // Announcing rows makes the list recount all of them, which grows with the
    // table, and a wide list paints slowly: refresh less often then, so that
    // refreshing and painting take about a twentieth of the time at most.
    const qint64 paintMs = static_cast<TimedTableView *>(m_list)->lastPaintNs / 1000000;
    m_refreshTimer.setInterval(std::max(kRefreshIntervalMs, int(20 * (spent.elapsed() + paintMs))));
}

void CDataDlg::OnShowCurrent(int show)
{
    m_kindMask = show ? (m_kindMask | 2u) : (m_kindMask & ~2u);
}

void CDataDlg::OnShowBase(int show)
{
    m_kindMask = show ? (m_kindMask | 1u) : (m_kindMask & ~1u);
}

void CDataDlg::OnAcquisitionEnd()
{
    m_refreshTimer.stop();
    m_model->Clear();
}

int CDataDlg::RowCount() const
{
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
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void CDataDlg::resizeEvent(QResizeEvent *event)
{
    CDialogEx::resizeEvent(event);
    m_list->setGeometry(rect());
}
