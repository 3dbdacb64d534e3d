#pragma once

#include "acquisition/BlockingSinkAdapter.h"
#include "acquisition/DataFilePath.h"
#include "acquisition/DataFileRecorder.h"
#include "acquisition/FrameParser.h"
#include "acquisition/KeyAssignment.h"
#include "acquisition/LinkStatusText.h"
#include "device/LiveRun.h"
#include "acquisition/ReplayRun.h"
#include "acquisition/RunFlags.h"
#include "acquisition/RunFrameRate.h"
#include "device/RunStarter.h"
#include "model/SampleSet.h"
#include "model/SampleSink.h"
#include "platform/CDialogEx.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>

class CColorStatic;
class QMenu;
class RunJournalRecent;
struct RunJournalSummary;
class CDataDlg;
class CKeyTestDlg;
class KeyStatusView;
class NoiseSpectrumView;
class CMyComboBox;
class CTabCtrl;
class CWaveDlg;
class QCheckBox;
class QLabel;
class QComboBox;
class QPushButton;
class ShownKeys;

// The debugging page ("测试", dialog 129): port, baud rate and supply, start and
// stop of a live run, the channel panel with key numbers, and the views in an
// inner tab (table, waveforms, key status). It owns the run state and the sample set; the reader thread reaches
// it through a blocking adapter, so its sink methods run on the user-interface
// thread (recording excepted).
class CVexloDlg : public CDialogEx, public SampleSink
{
    Q_OBJECT
public:
    static constexpr int IDD = 129;
    static constexpr int IDC_PORT = 1103;
    static constexpr int IDC_BAUD = 1104;
    static constexpr int IDC_POWER = 1105;
    static constexpr int IDC_REFRESH_PORTS = 1037;
    static constexpr int IDC_SHOW_BASE = 1108;
    static constexpr int IDC_SHOW_CURRENT = 1107;
    static constexpr int IDC_SPLIT = 1102;
    static constexpr int IDC_START_STOP = 1034;
    static constexpr int IDC_PAUSE = 1106;
    static constexpr int IDC_KEY_TEST = 1035;
    static constexpr int IDC_INNER_TAB = 1036;
    static constexpr int IDC_CHANNEL_CHECK = 1002; // + slot
    static constexpr int IDC_SWATCH_A = 1038;      // + slot
    static constexpr int IDC_SWATCH_B = 1070;      // + slot
    static constexpr int IDC_KEY_COMBO = 1161;     // + slot
    static constexpr int kRows = 32;
    // How often the status line is refreshed during a start and a run.
    static constexpr int kStatusIntervalMs = 500;

    static const QString kStartCaption;
    static const QString kStopCaption;
    // Refusals of file commands while a run or a replay holds the page.
    static const QString kDebugging;
    static const QString kReplaying;
    static const QString kBadBaudRate;

    explicit CVexloDlg(QWidget *parent = nullptr);
    ~CVexloDlg() override;

    // The file commands of the main window's menu. A data file replays only
    // while no live run is going, and a live run starts only while no replay is.
    void OnOpenDataFile();
    void OnSaveDataFile();
    void OnOpenSettingsFile();
    void OnSaveSettingsFile();
    // "最近的运行": replays a live run's journal into both views, as a data
    // file is replayed (refused during a live run or a replay).
    void OnOpenRecentRun(const QString &journal);
    // Fills "最近的运行" with the ten newest runs and "运行记录空间...".
    void FillRecentRunsMenu(QMenu *menu);
    RunJournalRecent &recentRunList() { return *m_recentRunList; }
    // "运行记录空间...": asks for the journals' budget in MB (0: no journal).
    void OnJournalBudget();
    // Takes a budget the user gave, after asking when it is below the runs
    // kept (naming how many would go); false when the user said no.
    bool SetJournalBudgetAsked(int megabytes);
    // The user's budget as the bench keeps it (empty: the default); never
    // taken from a debug settings file.
    void SetJournalBudgetMB(const QString &megabytes) { m_journalMB = megabytes; }
    QString journalBudgetMB() const { return m_journalMB; }

    // Ends a run before the main window closes.
    void OnMainWindowClosing();

    // Handlers of the page's controls.
    void OnStartStop();
    void OnRefreshPorts();
    void OnPause();
    void OnShowCurrent();
    void OnShowBase();
    void OnSplitWaves();
    void OnChannelCheck(int slot);
    void OnKeyComboChanged(int row, int item);
    void OnInnerTabChanged(int index);
    // 1035: opens the key test.
    void OnKeyTest();
    // 0x468 and 0x469 from the key test dialog.
    void OnKeyTestClosed();
    void OnKeyTestDone();

    // SampleSink, on the user-interface thread through the adapter.
    void RebuildChannelPanel(const SampleSet &set) override;
    void ShowReplayChannels(const SampleSet &set) override;
    void RecordSampleSet(const SampleSet &set) override;
    bool DisplayOn() const override { return m_displayOn.load(); }
    bool KeyTestRunning() const override { return m_keyTestRunning.load(); }
    void DeliverToViews(const SampleSet &set) override;
    void DeliverToKeyTest(const SampleSet &set) override;
    void AcquisitionEnd() override;

    // Runs the key combo rebuild; a settings file load only selects (no refill).
    void RebuildKeyCombos(bool refill);

    // The memory the views' history may hold, from the debug settings'
    // "History"/"MemoryMB" (empty or not a number: a quarter of the memory).
    void ApplyHistoryBudget(const QString &memoryMB);
    // Shown below the views once the budget has dropped the oldest frames.
    QLabel *historyNotice() const { return m_historyNotice; }

    CWaveDlg *waveView() const { return m_wave; }
    CDataDlg *dataView() const { return m_data; }
    KeyStatusView *keyStatusView() const { return m_keyStatus; }
    // The live run's frame rate as measured so far (0: not yet known).
    double FrameRate() const { return m_runRate.FramesPerSecond(); }
    NoiseSpectrumView *spectrumView() const { return m_spectrum; }
    CKeyTestDlg *keyTestDialog() const { return m_keyTestDlg; }
    const SampleSet &sampleSet() const { return m_sampleSet; }
    const std::array<int32_t, kRows> &keyMap() const { return m_keys.keyMap; }
    std::array<int32_t, kRows> &keyMap() { return m_keys.keyMap; }
    bool isLive() const;
    // True while a start (adapter and probe) is under way or a run winds down.
    bool isBusy() const { return m_starter.IsBusy(); }
    bool runActive() const { return m_run.IsActive(); }
    // The replay of a data file, with its counters for the status line.
    const ReplayRun &replay() const { return m_replay; }
    RunStarter &starter() { return m_starter; }
    const LiveRun &liveRun() const { return m_run; }
    LiveRun &liveRun() { return m_run; }
    // The one-line status: under the page's controls, or wherever the window
    // holding the page puts it (the main window's status bar).
    QLabel *statusLine() const { return m_status; }
    // Formats the status line from the counters now instead of at the next tick.
    void RefreshStatusLine();
    void UpdateReadPace();
    // False, having said why, while a live run or another replay holds the views.
    bool ReplayMayStart();
    QString dataFilePath() const;
    void setDataFilePath(const QString &path);

signals:
    // A start attempt ended: true when the live run began.
    void startFinished(bool ok);
    // The reader of a live run has ended.
    void runFinished();
    // The views were told that acquisition ended.
    void acquisitionEnded();
    // A replay has ended (or could not start: no file, no "TIME").
    void replayFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Minimising and restoring the window change who watches: the reader's
    // pace follows at once, not at the next status tick.
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void fillPortCombo();
    void onStarterDone(bool ok, int frameLength);
    void onRunFinished();
    void setBusy(bool busy);
    void setStatus(const QString &text, bool alarm);
    void placeStatusLine();
    void colourSwatches();
    void rebuildKeyCombos(const SampleSet &set, bool refill);
    // Captions "TKnn" and check marks of the set's channels.
    void showChannelChecks(const SampleSet &set);
    void hidePanel();
    void applyKeyMarks();
    int splitFlag() const;
    void showHistoryNotice(uint64_t dropped);
    void onReplayFinished();
    void onRunSummarized(const RunJournalSummary &summary);

    // Controls
    QComboBox *m_port = nullptr;
    QComboBox *m_baud = nullptr;
    QComboBox *m_power = nullptr;
    QPushButton *m_refresh = nullptr;
    QCheckBox *m_showBase = nullptr;
    QCheckBox *m_showCurrent = nullptr;
    QCheckBox *m_split = nullptr;
    QPushButton *m_startStop = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_keyTest = nullptr;
    CTabCtrl *m_innerTab = nullptr;
    CDataDlg *m_data = nullptr;
    CWaveDlg *m_wave = nullptr;
    KeyStatusView *m_keyStatus = nullptr;
    NoiseSpectrumView *m_spectrum = nullptr;
    QLabel *m_historyNotice = nullptr;
    QString m_historyMemoryMB; // "History"/"MemoryMB" of the last settings file loaded
    QString m_journalMB;       // the user's journal budget, MB: set in the menu, kept by the bench
    QString m_settingsJournalMB; // "History"/"JournalMB" of the last settings file loaded, for its next save
    QString m_replayName;      // the journal being reopened
    RunJournalRecent *m_recentRunList = nullptr;
    QPointer<QMenu> m_recentRunsMenu;
    CKeyTestDlg *m_keyTestDlg = nullptr;
    QCheckBox *m_channelCheck[kRows] = {};
    CColorStatic *m_swatchA[kRows] = {};
    CColorStatic *m_swatchB[kRows] = {};
    CMyComboBox *m_keyCombo[kRows] = {};
    ShownKeys *m_shownKeys = nullptr; // the one way to change the display mask
    QLabel *m_status = nullptr;
    int m_panelCount = 0; // rows the channel panel shows (live or replayed)
    QList<QPointer<QWidget>> m_greyedForStart;
    bool m_closed = false; // the bench was kept on closing // greyed while a start is under way
    QTimer m_statusTimer;
    LinkHealth::Snapshot m_lastHealth; // at the last refresh, for the rates
    QElapsedTimer m_sinceLastHealth;
    RunFrameRate m_runRate; // the run's frame rate: time axis, key test pacing, noise spectrum

    // Run state. The adapter outlives the parser and the run that use it.
    SampleSet m_sampleSet;
    RunFlags m_flags;
    KeyAssignment m_keys;
    std::atomic<bool> m_displayOn{true};
    std::atomic<bool> m_keyTestRunning{false};
    DataFilePath m_dataFile;
    QString m_replayFile; // the file of the latest replay, for its messages
    QString m_replayedPath; // the replayed file or reopened run the key test runs on; empty none
    DataFileRecorder m_recorder; // used on the reader thread only
    QString m_portName;
    int32_t m_baudRate = 0;
    BlockingSinkAdapter m_adapter;
    FrameParser m_parser;
    LiveRun m_run;
    ReplayRun m_replay;
    RunStarter m_starter;
};
