#pragma once

#include "AxisRangeProfile.h"
#include "DecimateSeries.h"
#include "FollowXRange.h"
#include "RefreshPacer.h"
#include "WaveLayer.h"
#include "WavePlot.h"
#include "WaveStore.h"
#include "platform/CDialogEx.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QVector>

#include <memory>
#include <vector>

class QAction;
class QCPItemText;
class QImage;
class QCustomPlot;
class QMenu;
class ShownKeys;
class WaveChartTools;
class WaveCursorPair;
class WaveTimeAxis;
class WaveThresholds;

struct ChipDefinition;
struct KeyTestResults;
struct SampleSet;

// The waveform page (dialog 130) of the debugging page's inner tab: three charts
// (base, current, difference) with one line series per channel and value kind.
// The history lives in a WaveStore; each chart's series are drawn by its
// WaveLayer, which keeps its picture and adds what changed. Handlers store and ask for a repaint; they never paint. A RefreshPacer
// sets the pace: about 30 repaints a second while data arrives, fewer when
// drawing takes more than its share of CPU, none while nothing changes or the
// page is hidden, minimised or covered.
//
// The X axis spans all points of its chart until the user drags it or turns the
// mouse wheel over it; a double click, clearing or the end of a run make it
// automatic again, and while it is held a note in the chart's corner says so.
// In the split layout the charts share one X range, so zooming or dragging one
// moves all; their left axes line up. The Y axis keeps the range of the profile.
class CWaveDlg : public CDialogEx
{
    Q_OBJECT
public:
    static constexpr int IDD = 130;
    static constexpr int IDC_CHART = 2100; // the same id for all three charts
    static constexpr int IDR_MENU = 136;
    static constexpr int ID_COMPRESSED = 32771; // "压缩显示"
    static constexpr int ID_SCROLLING = 32772;  // "滚动显示"
    static constexpr int ID_SET_AXES = 32773;   // "设置坐标轴"
    static constexpr int ID_CLEAR = 32774;      // "清屏"
    static constexpr int ID_SAVE_PICTURE = 32775; // "保存图片...", our own addition
    static constexpr int ID_AUTO_RANGE = 32776;   // "自动量程", for the chart clicked
    static constexpr int ID_LEGEND = 32777;       // "显示图例", for the chart clicked
    static constexpr int ID_EXPORT_VISIBLE = 32778; // "导出可见数据..."
    static constexpr int ID_TIME_SAMPLES = 32790;   // "横轴：样本号"
    static constexpr int ID_TIME_SECONDS = 32791;   // "横轴：秒"
    static constexpr int ID_CURSOR_A = 32792;       // "光标 A 放在此处"
    static constexpr int ID_CURSOR_B = 32793;       // "光标 B 放在此处"
    static constexpr int ID_CURSORS_CLEAR = 32794;  // "清除光标"
    static constexpr int ID_THRESHOLDS = 32795;     // "显示阈值", for the chart clicked
    static constexpr int ID_SOLO = 32796;           // "只看此通道", for the key clicked
    static constexpr int kRepaintIntervalMs = 33;
    // Drawing may take this share of one core before the pace slows.
    static constexpr double kDrawCpuShare = 0.04;

    explicit CWaveDlg(QWidget *parent = nullptr);
    ~CWaveDlg() override;

    // WM_SAMPLE_SET: copies the set's points; the set is not kept.
    void OnSampleSet(const SampleSet &set);
    // WM_SHOW_CURRENT / WM_SHOW_BASE: show (nonzero) or hide that chart in the split layout.
    void OnShowCurrent(int show);
    void OnShowBase(int show);
    // WM_SPLIT_WAVES: nonzero, one chart per value kind; 0, one chart for all.
    // Series move to their charts with the next sample set.
    void OnSplitWaves(int split);
    // WM_ACQUISITION_END: removes every series, as "清屏" does.
    void OnAcquisitionEnd();
    // The run's frame rate for the time axis (0: not known).
    void SetFrameRate(double framesPerSecond);
    // A command of the context menu (ID_COMPRESSED .. ID_CURSORS_CLEAR); the
    // chart's own items act on the chart the menu was opened over.
    void OnCommand(int id);
    // The chart whose menu items the context menu shows.
    void SetMenuChart(int chart);

    // What the threshold lines come from besides the sample sets: the chip the
    // configuration page shows (null: none), the key test's results at its
    // percentage, and whether the sets' device thresholds are the device's
    // (false while a file replays).
    void SetConfiguredThresholds(const ChipDefinition *chip);
    void SetSuggestedThresholds(const KeyTestResults &results, int percent);
    void SetDeviceThresholdsKnown(bool known);
    const WaveThresholds &Thresholds() const { return *m_thresholds; }

    // Who owns which keys are shown (the page's display mask): a click on a
    // legend entry and "只看此通道" go to it, and the charts follow it.
    void SetShownKeys(ShownKeys *keys);
    // The key the context menu's "只看此通道" acts on (-1: none).
    void SetMenuKey(int channel);

    // For the page's tests, screenshots and benchmarks.
    QCustomPlot *Chart(int index) const { return m_charts[index]; }
    const WaveLayer *Layer(int index) const { return m_layers[index]; }
    QMenu *ContextMenu() const { return m_menu; }
    QAction *MenuAction(int id) const;
    const WaveStore &Store() const { return m_store; }
    // Automatic range, legend and readout of the charts.
    WaveChartTools *Tools() const { return m_tools; }
    // The X axis in samples or seconds, and cursors A and B.
    WaveTimeAxis *TimeAxis() const { return m_time; }
    WaveCursorPair *Cursors() const { return m_cursors; }
    // The frames behind the series, for the table page to share.
    std::shared_ptr<FrameHistory> Frames() const { return m_store.frames(); }
    unsigned VisibilityMask() const { return m_visibilityMask; }
    bool IsSplit() const { return m_store.split(); }
    int DisplayMode() const { return m_store.displayMode(); }
    AxisRange ChartAxisRange(int chart) const { return m_ranges[chart]; }
    // Series held for a chart, and points held by series table entry
    // kind x 32 + slot (-1 when the entry is empty).
    int SeriesCount(int chart) const { return m_store.SeriesCountOnChart(chart); }
    qint64 PointCount(int entry) const;
    // Series the chart draws, and points its layer drew at its last update.
    int DrawnGraphCount(int chart) const;
    qint64 DrawnPointCount(int chart) const;
    bool RepaintPending() const { return m_pacer.Pending(); }
    const RefreshPacer &Pacer() const { return m_pacer; }
    // True while the user's zoom or pan holds the chart's X axis.
    bool UserXRange(int chart) const { return m_userXRange[chart]; }
    // True while the chart shows the "双击恢复自动滚动" note.
    bool FollowNoteShown(int chart) const;
    // The charts as shown, as one picture (what "保存图片..." saves).
    QImage Picture();
    // Draws what is pending at once instead of at the next timer tick, shown or not.
    void RepaintNow();
    // Memory of the drawing summaries kept between repaints.
    qint64 DrawingSummaryBytes() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Layout();
    void ScheduleRepaint();
    void Repaint();
    void SetAxes();
    void ApplyAxisRange(int chart);
    void RemoveAllSeries();
    void OnUserXRange(int chart);
    void FollowAgain(int chart);
    void SavePicture();
    void ExportVisibleData();

    // What a chart showed at its last full replot.
    struct Replotted
    {
        QCPRange x, y;
        QSize size;
        bool note = false;
        bool valid = false;
    };

    WavePlot *m_charts[kWaveChartCount] = {};
    bool m_userXRange[kWaveChartCount] = {};
    XRangeFollower m_follow[kWaveChartCount];
    QElapsedTimer m_clock; // when the followed ranges stepped
    QTimer m_settle;       // a look again at ranges held ahead of the data
    QCPItemText *m_followNote[kWaveChartCount] = {};
    bool m_settingXRange = false;
    AxisRange m_ranges[kWaveChartCount];
    WaveStore m_store;
    unsigned m_visibilityMask = 7;
    QMenu *m_menu = nullptr;
    int m_menuChart = kBaseChart;
    int m_menuKey = -1;
    ShownKeys *m_keys = nullptr;
    WaveChartTools *m_tools = nullptr;
    WaveTimeAxis *m_time = nullptr;
    WaveCursorPair *m_cursors = nullptr;
    std::unique_ptr<WaveThresholds> m_thresholds;
    RefreshPacer m_pacer{kRepaintIntervalMs, kDrawCpuShare};
    WaveLayer *m_layers[kWaveChartCount] = {};
    Replotted m_replotted[kWaveChartCount];
    bool m_replotAll = true; // something beside new points changed
};
