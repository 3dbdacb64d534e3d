#pragma once

#include "RefreshPacer.h"
#include "SampleTableView.h"
#include "platform/CDialogEx.h"

#include <memory>

class FrameHistory;
class SampleTableModel;
struct SampleSet;

// The table page (dialog 131) of the debugging page's inner tab: one row per
// received sample, its sample number and per channel the base, current and
// difference values. The rows live in a compact store behind a model that
// hands the list a window of them; rows are 19 pixels high and columns 50
// pixels wide, never sized to their contents.
// Handlers only store: the list shows new rows and scrolls to the bottom at the
// next refresh (at most 10 a second, fewer when refreshing and painting take
// more than their share of CPU), and while the page is hidden, minimised or
// covered only once it is shown again.
class CDataDlg : public CDialogEx
{
    Q_OBJECT
public:
    static constexpr int IDD = 131;
    static constexpr int IDC_LIST = 1117;
    static constexpr int kRowHeight = 19;
    static constexpr int kColumnWidth = 50;
    static constexpr int kRefreshIntervalMs = 100;
    static constexpr double kRefreshCpuShare = 0.03;

    explicit CDataDlg(QWidget *parent = nullptr);

    // WM_SAMPLE_SET: stores the set's rows (the set is not kept) and schedules a
    // refresh that shows them and scrolls to the bottom.
    void OnSampleSet(const SampleSet &set);
    // WM_SHOW_CURRENT / WM_SHOW_BASE: fill (nonzero) or leave empty that kind of
    // cell in rows written from now on.
    void OnShowCurrent(int show);
    void OnShowBase(int show);
    // WM_ACQUISITION_END: removes all rows and columns.
    void OnAcquisitionEnd();

    // Reads the rows from `frames`, the history the waveform page keeps, so
    // that the values are stored once; clears the table.
    void ShareFrames(std::shared_ptr<FrameHistory> frames);

    // For the page's tests. RowCount, ColumnCount, HeaderText and CellText read
    // what is stored, shown or not yet; the model holds the rows of the history
    // that the list holds at a time (a window, see SampleTableModel).
    SampleTableView *List() const { return m_list; }
    const SampleTableModel *Model() const { return m_model; }
    unsigned KindMask() const { return m_kindMask; }
    int RowCount() const;
    int ColumnCount() const;
    QString HeaderText(int column) const;
    QString CellText(int row, int column) const;
    bool RefreshPending() const { return m_pacer.Pending(); }
    const RefreshPacer &Pacer() const { return m_pacer; }
    // Shows what is pending at once instead of at the next timer tick, shown or not.
    void RefreshNow();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Refresh();

    RefreshPacer m_pacer{kRefreshIntervalMs, kRefreshCpuShare};
    SampleTableView *m_list;
    SampleTableModel *m_model;
    unsigned m_kindMask = 7;
};
