/*
 * Runs the debugging page, which opens a serial or network link, starts and stops live runs, and
 * hands every sample set to the recorder, the four inner-tab views and the key test dialog. A
 * start goes from OnStartStop through setBusy and m_starter to onStarterDone, which launches m_run
 * with m_parser; a stop only requests it, and onRunFinished ends it. While starting or running,
 * m_statusTimer calls RefreshStatusLine, which writes the status line and measures the frame rate
 * that the wave view, spectrum and key test use. The channel panel mirrors m_sampleSet through
 * show checks, colour swatches and key combos backed by m_keys, and UpdateReadPace picks how
 * promptly the reader delivers frames.
 */
#include "CVexloDlg.h"

#include "acquisition/BaudRates.h"
#include "device/EnumeratePortItems.h"
#include "acquisition/LinkStatusText.h"
#include "acquisition/NetworkAddress.h"
#include "acquisition/RunJournalFolder.h"
#include "acquisition/RunJournalRecent.h"
#include "platform/PlainToolTip.h"
#include "acquisition/RunJournalText.h"
#include "acquisition/SerialPortNameFromText.h"
#include "CKeyTestDlg.h"
#include "DebugPageBench.h"
#include "KeyStatusView.h"
#include "NoiseSpectrumView.h"
#include "platform/CTabCtrl.h"
#include "platform/MessageBox.h"
#include "views/CColorStatic.h"
#include "views/CDataDlg.h"
#include "views/IsOnScreen.h"
#include "views/CMyComboBox.h"
#include "views/CWaveDlg.h"
#include "views/ChannelColour.h"
#include "views/FrameHistory.h"
#include "views/HistoryBudget.h"
#include "views/ShownKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>

// The button's caption doubles as the page state: OnStartStop and isLive compare the button text
// with these two strings.
const QString CVexloDlg::kStartCaption = QStringLiteral("开始调试");
const QString CVexloDlg::kStopCaption = QStringLiteral("停止调试");

const QString CVexloDlg::kDebugging = QStringLiteral("调试中，不允许操作！");
const QString CVexloDlg::kReplaying = QStringLiteral("数据文件回放中，不允许操作！");
const QString CVexloDlg::kBadBaudRate = QStringLiteral("波特率设置错误,请修改!");

namespace {

const QString kPortFailed = QStringLiteral(
    "打开串口失败，有以下情况可能导致该情况发生：\n1.串口已被占用！\n2.串口选择不正确！");

} // namespace

CVexloDlg::CVexloDlg(QWidget *parent)
    : CDialogEx(IDD, 9, parent, true), m_adapter(*this), m_parser(m_sampleSet, m_flags, m_adapter)
{
    resize(MapDialogRect(0, 0, 697, 386).size());
    // ShownKeys works on m_sampleSet.displayMask, the same mask that showChannelChecks reads to
    // set the check boxes.
    m_shownKeys = new ShownKeys(m_sampleSet.displayMask, this);
    buildControls();

    connect(&m_starter, &RunStarter::done, this, &CVexloDlg::onStarterDone);
    connect(&m_run, &LiveRun::finished, this, &CVexloDlg::onRunFinished);
    connect(&m_replay, &ReplayRun::finished, this, &CVexloDlg::onReplayFinished);
    m_recentRunList = new RunJournalRecent(this);
    connect(m_recentRunList, &RunJournalRecent::summarized, this, &CVexloDlg::onRunSummarized);
    // Runs only from a start until its failure or the run's end.
    m_statusTimer.setInterval(kStatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &CVexloDlg::RefreshStatusLine);

    // Initialisation in the page's order.
    for (int32_t rate : kBaudRates)
        m_baud->addItem(QString::number(rate));
    m_baud->setCurrentIndex(0);
    fillPortCombo();
    m_power->addItems({QStringLiteral("3.3V"), QStringLiteral("5.0V"), QStringLiteral("外部供电")});
    // The default is index 1. This index is also what the starter receives as the power choice,
    // except for network links, which always use PowerExternal.
    m_power->setCurrentIndex(1);

    m_innerTab->InsertItem(0, QStringLiteral("数据显示"));
    m_innerTab->InsertItem(1, QStringLiteral("曲线显示"));
    m_innerTab->InsertItem(2, QStringLiteral("按键状态"));
    m_innerTab->InsertItem(3, QStringLiteral("噪声频谱"));
    m_wave = new CWaveDlg(m_innerTab);
    m_data = new CDataDlg(m_innerTab);
    m_data->ShareFrames(m_wave->Frames()); // one history for both views
    m_wave->SetShownKeys(m_shownKeys);
    connect(m_shownKeys, &ShownKeys::changed, this, [this] { showChannelChecks(m_sampleSet); });
    m_historyNotice = new QLabel(this);
    m_historyNotice->hide();
    m_wave->Frames()->SetBudget(DefaultHistoryBudget());
    // Called when the shared frame history drops its oldest frames to stay within the memory
    // budget.
    m_wave->Frames()->SetDropNotice([this](uint64_t dropped) { showHistoryNotice(dropped); });
    m_wave->setGeometry(m_innerTab->PageRect());
    m_data->setGeometry(m_innerTab->PageRect());
    m_keyStatus = new KeyStatusView(m_innerTab);
    m_keyStatus->SetKeyMap(&m_keys.keyMap);
    m_keyStatus->setGeometry(m_innerTab->PageRect());
    m_keyStatus->hide();
    m_spectrum = new NoiseSpectrumView(m_innerTab);
    // The spectrum gets a rate of 0 whenever no live run is active, for example during a replay.
    m_spectrum->SetRateSource([this] { return m_run.IsActive() ? m_runRate.FramesPerSecond() : 0.0; });
    m_spectrum->setGeometry(m_innerTab->PageRect());
    m_spectrum->hide();
    m_innerTab->SetCurSel(0);
    m_data->show();
    m_wave->hide();
    connect(m_innerTab, &CTabCtrl::selectionChanged, this, &CVexloDlg::OnInnerTabChanged);
    m_keyTestDlg = new CKeyTestDlg(this);
    connect(m_keyTestDlg, &CKeyTestDlg::acquisitionEnd, this, &CVexloDlg::OnKeyTestClosed);
    connect(m_keyTestDlg, &CKeyTestDlg::keyTestDone, this, &CVexloDlg::OnKeyTestDone);
    // Threshold suggestions go straight to the wave view, with no step through the page.
    connect(m_keyTestDlg, &CKeyTestDlg::suggestionsChanged, m_wave, &CWaveDlg::SetSuggestedThresholds);

    hidePanel();
    // Every key starts unmapped (-1) until the key combos are filled.
    m_keys.keyMap.fill(-1);

    m_showCurrent->setChecked(true);
    m_showBase->setChecked(true);
    m_keyTest->setEnabled(false);
    m_pause->setEnabled(false);
    setDataFilePath(QString());
    RestoreBench(*this);
}

CVexloDlg::~CVexloDlg()
{
    // m_closed makes sure the bench is remembered only once, even when the main window already
    // called this.
    OnMainWindowClosing();
}

void CVexloDlg::buildControls()
{
    Place(new QLabel(QStringLiteral("串口号:"), this), 0, 11, 17, 33, 8);
    m_port = Place(new QComboBox(this), IDC_PORT, 45, 15, 48, 12);
    m_port->setEditable(true);
    m_port->setInsertPolicy(QComboBox::NoInsert);
    // A chosen item shows the end of its path, where ports differ.
    connect(m_port, &QComboBox::currentIndexChanged, this, [this] { m_port->lineEdit()->end(false); });
    Place(new QLabel(QStringLiteral("波特率:"), this), 0, 100, 17, 33, 8);
    m_baud = Place(new QComboBox(this), IDC_BAUD, 134, 15, 48, 12);
    m_baud->setEditable(true);
    m_baud->setInsertPolicy(QComboBox::NoInsert);
    Place(new QLabel(QStringLiteral("供电方式:"), this), 0, 11, 36, 34, 8);
    m_power = Place(new QComboBox(this), IDC_POWER, 45, 34, 48, 12);
    // No USB adapter is in reach of a link over the network.
    connect(m_port, &QComboBox::editTextChanged, this,
            [this](const QString &text) { m_power->setEnabled(!IsNetworkLinkText(text)); });
    m_refresh = Place(new QPushButton(QStringLiteral("刷新串口列表"), this), IDC_REFRESH_PORTS, 108, 33, 58, 14);
    m_showBase = Place(new QCheckBox(QStringLiteral("显示基值"), this), IDC_SHOW_BASE, 16, 53, 50, 10);
    m_showCurrent = Place(new QCheckBox(QStringLiteral("显示当前值"), this), IDC_SHOW_CURRENT, 68, 53, 58, 10);
    m_split = Place(new QCheckBox(QStringLiteral("分开显示波形"), this), IDC_SPLIT, 128, 53, 62, 10);
    m_startStop = Place(new QPushButton(kStartCaption, this), IDC_START_STOP, 17, 70, 50, 14);
    m_pause = Place(new QPushButton(QStringLiteral("暂停显示"), this), IDC_PAUSE, 70, 70, 50, 14);
    m_keyTest = Place(new QPushButton(QStringLiteral("按键测试"), this), IDC_KEY_TEST, 123, 70, 50, 14);
    m_innerTab = Place(new CTabCtrl(this), IDC_INNER_TAB, 191, 14, 498, 360);
    // Under everything, along the page's bottom edge (placed on resize).
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setTextFormat(Qt::PlainText);
    for (QPushButton *b : {m_refresh, m_startStop, m_pause, m_keyTest})
        b->setAutoDefault(false);

    // The channel panel: 16 lines of two rows.
    for (int s = 0; s < kRows; ++s) {
        const int line = s / 2;
        const bool second = s % 2;
        const int y = 90 + 18 * line;
        m_keyCombo[s] = Place(new CMyComboBox(this), IDC_KEY_COMBO + s, second ? 96 : 5, y, 36, 12);
        m_channelCheck[s] = Place(new QCheckBox(QStringLiteral("TK%1").arg(s + 1), this),
                                  IDC_CHANNEL_CHECK + s, second ? 133 : 42, y + 1, 28, 10);
        m_swatchA[s] = Place(new CColorStatic(this), IDC_SWATCH_A + s, second ? 162 : 70, y + 2, 8, 8);
        m_swatchB[s] = Place(new CColorStatic(this), IDC_SWATCH_B + s, second ? 176 : 84, y + 2, 8, 8);
        connect(m_channelCheck[s], &QCheckBox::clicked, this, [this, s] { OnChannelCheck(s); });
        // A swatch shows its key alone (again: all), Ctrl adds or takes away one.
        for (CColorStatic *swatch : {m_swatchA[s], m_swatchB[s]}) {
            swatch->setToolTip(QStringLiteral("单击只看此通道，再次单击显示全部；Ctrl+单击显示或隐藏此通道"));
            connect(swatch, &CColorStatic::clicked, this, [this, s](Qt::KeyboardModifiers m) {
                // Swatches of slots beyond the current channel count do nothing, and the key is
                // chosen by channel number, not by slot.
                if (s < m_sampleSet.channelCount)
                    m_shownKeys->Click(m_sampleSet.channelNumbers[s], m & Qt::ControlModifier);
            });
        }
        connect(m_keyCombo[s], &QComboBox::currentIndexChanged, this,
                [this, s](int item) { OnKeyComboChanged(s, item); });
    }

    connect(m_startStop, &QPushButton::clicked, this, &CVexloDlg::OnStartStop);
    connect(m_refresh, &QPushButton::clicked, this, &CVexloDlg::OnRefreshPorts);
    connect(m_pause, &QPushButton::clicked, this, &CVexloDlg::OnPause);
    connect(m_keyTest, &QPushButton::clicked, this, &CVexloDlg::OnKeyTest);
    connect(m_showCurrent, &QCheckBox::clicked, this, &CVexloDlg::OnShowCurrent);
    connect(m_showBase, &QCheckBox::clicked, this, &CVexloDlg::OnShowBase);
    connect(m_split, &QCheckBox::clicked, this, &CVexloDlg::OnSplitWaves);
}

void CVexloDlg::fillPortCombo()
{
    m_port->clear();
    m_port->addItems(EnumeratePortItems());
    // The first listed port is selected whenever any port exists.
    if (m_port->count() > 0)
        m_port->setCurrentIndex(0);
    // The list opens as wide as its longest path ("/dev/ttyUSB0" does not fit
    // the 48-unit box), and the box shows a path's end, where ports differ.
    int widest = 0;
    for (int i = 0; i < m_port->count(); ++i)
        widest = std::max(widest, m_port->view()->fontMetrics().horizontalAdvance(m_port->itemText(i)));
    // The width is the widest item text, plus the view frame on both sides, a scroll bar's width
    // and 12 pixels of slack.
    m_port->view()->setMinimumWidth(widest + 2 * m_port->view()->frameWidth()
                                    + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12);
    m_port->lineEdit()->end(false);
}

void CVexloDlg::showEvent(QShowEvent *event)
{
    CDialogEx::showEvent(event);
    if (window() != this)
        window()->installEventFilter(this); // only the window hears that it was minimised or restored
    // Showing the page can change whether frames are visible, so the read pace is worked out
    // again.
    UpdateReadPace();
}

void CVexloDlg::changeEvent(QEvent *event)
{
    CDialogEx::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        UpdateReadPace();
}

bool CVexloDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::WindowStateChange)
        UpdateReadPace();
    return CDialogEx::eventFilter(watched, event);
}

void CVexloDlg::resizeEvent(QResizeEvent *event)
{
    CDialogEx::resizeEvent(event);
    // The constructor calls resize before buildControls creates the tab, so this event can arrive
    // while m_innerTab is still null.
    if (!m_innerTab)
        return;
    const QSize size = event->size();
    // In pixels, the tab starts at (330, 20) and stops 20 pixels from the right edge and 19 from
    // the bottom; a 1000x600 page gives a 650x561 tab.
    m_innerTab->setGeometry(330, 20, size.width() - 350, size.height() - 39);
    const QRect pages = m_innerTab->PageRect();
    // The notice sits in the 19-pixel strip below the tab.
    m_historyNotice->setGeometry(330, size.height() - 19, size.width() - 350, 17);
    placeStatusLine();
    if (m_wave)
        m_wave->setGeometry(pages);
    if (m_data)
        m_data->setGeometry(pages);
    if (m_keyStatus)
        m_keyStatus->setGeometry(pages);
    if (m_spectrum)
        m_spectrum->setGeometry(pages);
}

void CVexloDlg::ApplyHistoryBudget(const QString &memoryMB)
{
    m_wave->Frames()->SetBudget(HistoryBudgetFromText(memoryMB));
}

void CVexloDlg::showHistoryNotice(uint64_t dropped)
{
    // The recording file is written before the views see a frame: it still has them.
    m_historyNotice->setText(QStringLiteral("历史数据已达内存上限 %1 MB：最早的 %2 帧已从表格和曲线中移除")
                                 .arg(QString::number(m_wave->Frames()->budget() >> 20), QString::number(dropped)));
    m_historyNotice->show();
    placeStatusLine();
}

void CVexloDlg::placeStatusLine()
{
    if (m_status->parentWidget() != this)
        return; // the main window shows it in its status bar
    // Along the bottom edge, below the inner tab; the history notice, when
    // shown, keeps the part under the tab.
    const int right = m_historyNotice->isVisibleTo(this) ? m_historyNotice->x() - 10 : width() - 10;
    m_status->setGeometry(10, height() - 18, right - 10, 17);
}

bool CVexloDlg::isLive() const
{
    // During the probe the caption already reads stop because of setBusy, so the starter's busy
    // state must also be checked.
    return m_startStop->text() == kStopCaption && !m_starter.IsBusy();
}

int CVexloDlg::splitFlag() const
{
    return m_split->isChecked() ? 1 : 0;
}

QString CVexloDlg::dataFilePath() const
{
    return m_dataFile.Get();
}

void CVexloDlg::setDataFilePath(const QString &path)
{
    m_dataFile.Set(path);
}

// ---- start and stop ---------------------------------------------------------

void CVexloDlg::OnStartStop()
{
    // The button stays greyed until onStarterDone runs setBusy(false).
    if (m_starter.IsBusy()) {
        // "停止调试" during the probe: the start ends after the attempt under way.
        m_starter.Cancel();
        m_startStop->setEnabled(false);
        return;
    }
    if (m_startStop->text() != kStartCaption) {
        // Stop: the reader finishes its chunk, closes the port and announces the
        // end by itself; nothing here waits for it.
        m_startStop->setText(kStartCaption);
        m_keyTest->setEnabled(false);
        m_pause->setEnabled(false);
        hidePanel();
        m_port->setEnabled(true);
        m_baud->setEnabled(true);
        m_power->setEnabled(!IsNetworkLinkText(m_port->currentText()));
        m_run.RequestStop();
        // The next start waits until this reader has ended.
        m_startStop->setEnabled(!m_run.IsActive());
        return;
    }

    if (m_replay.IsActive()) {
        ShowMessage(this, kReplaying);
        return;
    }
    // Refused only when the list is empty and nothing has been typed; a typed name is still tried.
    if (m_port->count() == 0 && m_port->currentText().trimmed().isEmpty()) {
        ShowMessage(this, QStringLiteral("没有发现串口！"));
        return;
    }
    // A previous reader that is still finishing makes the click do nothing.
    if (m_run.IsActive())
        return;
    m_baudRate = BaudRateFromText(m_baud->currentText());
    // BaudRateFromText gives zero or less for text it cannot use.
    if (m_baudRate <= 0) {
        ShowMessage(this, kBadBaudRate);
        return;
    }
    m_portName = SerialPortNameFromText(m_port->currentText());
    const bool network = IsNetworkLinkText(m_portName);
    // A network address is parsed here, so a bad one is refused before the starter runs.
    if (network && !ParseNetworkAddress(m_portName)) {
        ShowMessage(this, NetworkFailureText(NetworkFailure::BadAddress, m_portName));
        return;
    }
    // Adapter programming and the probe run off this thread; the window keeps
    // painting but takes no other command until they end.
    setBusy(true);
    // When Start refuses, the controls come back and the status timer never starts.
    if (!m_starter.Start(m_portName, m_baudRate, network ? PowerExternal : m_power->currentIndex())) {
        setBusy(false);
        return;
    }
    // The status line is shown at once; after that it updates every kStatusIntervalMs.
    RefreshStatusLine();
    m_statusTimer.start();
}

void CVexloDlg::setBusy(bool busy)
{
    // Every control but "停止调试", which cancels the start; the ones greyed
    // already stay greyed after it.
    if (busy) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_greyedForStart.clear();
        // Only direct children that are enabled now are recorded, so controls that were already
        // greyed stay greyed afterwards. QPointer skips any recorded widget that has been
        // destroyed in the meantime.
        for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w != m_startStop && w != m_status && w->isEnabled()) {
                w->setEnabled(false);
                m_greyedForStart.append(w);
            }
        }
        // With the stop caption showing, a click during the probe takes the cancel branch of
        // OnStartStop.
        m_startStop->setText(kStopCaption);
    } else {
        QApplication::restoreOverrideCursor();
        for (const QPointer<QWidget> &w : std::as_const(m_greyedForStart))
            if (w)
                w->setEnabled(true);
        m_greyedForStart.clear();
        m_startStop->setText(kStartCaption);
        m_startStop->setEnabled(true);
    }
}

void CVexloDlg::onStarterDone(bool ok, int frameLength)
{
    // Runs first, whatever the outcome, and leaves the start caption in place; on success the
    // caption is set to stop again just below.
    setBusy(false);
    if (!ok) {
        m_statusTimer.stop();
        if (m_starter.Cancelled()) {
            setStatus(QStringLiteral("已停止连接 %1").arg(m_portName), false);
            emit startFinished(false);
            return;
        }
        // The checks are made in this order and the first match wins, so a denied port is reported
        // even if it was also silent.
        if (m_starter.PortDenied())
            setStatus(PortPermissionText(m_portName, DescribePortAccess(m_portName)), true);
        else if (m_starter.AdapterResult() == AdapterPower::NotWritable)
            setStatus(AdapterPermissionText(), true);
        else if (m_starter.PortSilent())
            setStatus(SilentPortText(m_portName), true);
        else if (m_starter.OpenFailure() != NetworkFailure::None)
            setStatus(NetworkFailureText(m_starter.OpenFailure(), m_portName), true);
        else
            setStatus(QStringLiteral("未能连接 %1").arg(m_portName), true);
        // The serial port's causes do not fit a server that refused or never answered.
        ShowMessage(this, m_starter.OpenFailure() != NetworkFailure::None
                              ? NetworkFailureText(m_starter.OpenFailure(), m_portName)
                              : kPortFailed);
        emit startFinished(false);
        return;
    }
    m_startStop->setText(kStopCaption);
    m_port->setEnabled(false);
    m_baud->setEnabled(false);
    m_power->setEnabled(false);
    m_pause->setEnabled(true);
    m_keyTestRunning = false;
    RunJournalOptions journal;
    journal.budgetBytes = JournalBudgetFromText(m_journalMB);
    // A journal budget of 0 or less leaves the folder empty.
    journal.folder = journal.budgetBytes > 0 ? RunJournalFolder() : QString();
    journal.header.powerChoice = m_power->currentIndex();
    m_run.SetJournalOptions(journal);
    m_run.Start(m_portName, m_baudRate, frameLength, m_parser);
    RememberBench(*this); // a port that answered is worth keeping at once
    // The baseline snapshot and clock that RefreshStatusLine measures rates against.
    m_lastHealth = m_run.Health().Read();
    m_sinceLastHealth.start();
    // Clearing this makes OnKeyTest take the live route rather than a test on the last replayed
    // file.
    m_replayedPath.clear();
    m_runRate.Reset();
    // The wave view shows no rate until the first measurement.
    m_wave->SetFrameRate(0);
    RefreshStatusLine();
    emit startFinished(true);
}

void CVexloDlg::onRunFinished()
{
    m_statusTimer.stop();
    // The final line is built from the health at the moment the reader ended.
    setStatus(StoppedLinkText(m_run.Health().Read()), false);
    m_startStop->setEnabled(true);
    emit runFinished();
}

void CVexloDlg::RefreshStatusLine()
{
    // Reapplied on every tick, so the pace follows visibility changes that no event reports.
    UpdateReadPace();
    if (m_replay.IsActive()) {
        // A journal's rate as its index entries are read; a data file has none.
        m_wave->SetFrameRate(m_replay.JournalFramesPerSecond());
        if (m_replay.IsJournal())
            setStatus(ReopeningRunText(m_replayName, m_replay.BytesRead(), m_replay.BytesTotal()), false);
        else
            setStatus(ReplayProgressText(m_replay.FramesDelivered(), m_replay.PercentRead()), false);
        return;
    }
    if (m_starter.IsBusy()) {
        if (m_starter.CurrentPhase() == RunStarter::Phase::ProgrammingAdapter)
            setStatus(ProgrammingAdapterText(m_power->currentIndex()), false);
        else if (m_starter.PortDenied())
            setStatus(PortPermissionText(m_portName, DescribePortAccess(m_portName)), true);
        else if (m_starter.PortSilent())
            setStatus(SilentPortText(m_portName), true);
        else
            setStatus(ConnectingText(m_portName, std::max(m_starter.AttemptsMade(), 1), RunStarter::kAttempts),
                      false);
        return;
    }
    // After a stop request nothing is written here; onRunFinished writes the last line.
    if (!m_run.IsActive() || m_run.StopRequested())
        return;
    const LinkHealth::Snapshot now = m_run.Health().Read();
    // A journal that stopped (full disk, budget) is said; the run goes on.
    const RunJournal *journal = m_run.Journal();
    const QString journalNote = journal && journal->CurrentState() == RunJournal::State::Stopped
                                    ? QStringLiteral("；") + JournalStoppedText(journal->StopReason())
                                    : QString();
    if (now.lostAtMs != 0) {
        setStatus(LostLinkText(m_portName, now.lostAtMs) + journalNote, true);
    } else {
        // The rates cover the time from the previous snapshot to now, using the milliseconds
        // elapsed since it.
        const LinkRates rates = RatesBetween(m_lastHealth, now, m_sinceLastHealth.elapsed());
        setStatus(LiveLinkText(now, rates, dataFilePath()) + journalNote, false);
    }
    // One measurement of the run's rate for the charts' time axis, the key
    // test's pacing and the noise spectrum.
    m_runRate.Add(m_lastHealth, now, m_sinceLastHealth.elapsed());
    m_wave->SetFrameRate(m_runRate.FramesPerSecond());
    m_lastHealth = now;
    m_sinceLastHealth.restart();
}

void CVexloDlg::setStatus(const QString &text, bool alarm)
{
    m_status->setText(text);
    m_status->setToolTip(PlainToolTip(text)); // whole, when the line is too narrow; names shown, never loaded
    // An empty style sheet drops the red colour again once the alarm is over.
    m_status->setStyleSheet(alarm ? QStringLiteral("color: #d00000;") : QString());
}

void CVexloDlg::OnMainWindowClosing()
{
    if (!m_closed) {
        m_closed = true;
        RememberBench(*this);
    }
    // Joins the reader without ever waiting while it waits for this thread.
    m_run.Shutdown();
    m_replay.Shutdown();
}

// ---- the page's other handlers -------------------------------------------

void CVexloDlg::OnRefreshPorts()
{
    if (isLive()) {
        ShowMessage(this, kDebugging);
        return;
    }
    fillPortCombo();
}

void CVexloDlg::OnPause()
{
    // The flag is stored as a plain toggle, and the caption shows the action the next click will
    // take.
    const bool on = !m_displayOn.load();
    m_displayOn = on;
    m_pause->setText(on ? QStringLiteral("暂停显示") : QStringLiteral("继续显示"));
    UpdateReadPace();
}

void CVexloDlg::UpdateReadPace()
{
    // Frames go to the screen soon only while someone can see them; otherwise
    // the reader gathers full chunks and wakes a few times a second.
    m_run.SetPrompt(m_keyTestRunning.load() || (m_displayOn.load() && IsOnScreen(this)));
}

void CVexloDlg::OnShowCurrent()
{
    const int show = m_showCurrent->isChecked() ? 1 : 0;
    m_wave->OnShowCurrent(show);
    m_data->OnShowCurrent(show);
}

void CVexloDlg::OnShowBase()
{
    const int show = m_showBase->isChecked() ? 1 : 0;
    m_wave->OnShowBase(show);
    m_data->OnShowBase(show);
}

void CVexloDlg::OnSplitWaves()
{
    // With no panel shown, only the wave view is told.
    if (m_panelCount > 0)
        colourSwatches();
    m_wave->OnSplitWaves(splitFlag());
}

void CVexloDlg::colourSwatches()
{
    const bool split = splitFlag();
    for (int s = 0; s < m_panelCount && s < kRows; ++s) {
        // When not split, slot s shows colour s on swatch A and colour 32 + s on swatch B; slot 3,
        // for example, uses 3 and 35.
        m_swatchA[s]->SetBkColor(ChannelColour(s));
        m_swatchA[s]->show();
        if (split) {
            m_swatchB[s]->hide();
        } else {
            m_swatchB[s]->SetBkColor(ChannelColour(32 + s));
            m_swatchB[s]->show();
        }
    }
}

void CVexloDlg::OnChannelCheck(int slot)
{
    // Check boxes past the current channel count do nothing.
    if (slot >= m_sampleSet.channelCount)
        return;
    m_shownKeys->SetShown(m_sampleSet.channelNumbers[slot], m_channelCheck[slot]->isChecked());
}

void CVexloDlg::OnInnerTabChanged(int index)
{
    // Exactly one view is visible for each tab index from 0 to 3.
    m_data->setVisible(index == 0);
    m_wave->setVisible(index == 1);
    m_keyStatus->setVisible(index == 2);
    m_spectrum->setVisible(index == 3);
}

void CVexloDlg::OnKeyTest()
{
    // With no live run or replay but a file replayed earlier, the test runs offline on that file,
    // in the panel's key order and with an unknown rate.
    if (!m_run.IsActive() && !m_replay.IsActive() && !m_replayedPath.isEmpty()) {
        m_keyTestDlg->show();
        m_keyTestDlg->RunOnFile(m_replayedPath, KeyOrderFromKeyMap(m_keys.keyMap, m_keys.channelCount));
        return;
    }
    if (!m_run.IsActive() || !m_run.IsPortOpen()) {
        ShowMessage(this, QStringLiteral("还未开启调试,请先操作开启调试功能!"));
        return;
    }
    // Start/stop and the key test button stay greyed while the dialog is open; OnKeyTestClosed
    // enables them again.
    m_startStop->setEnabled(false);
    m_keyTest->setEnabled(false);
    m_keyTestDlg->show();
    // The port and baud texts are what the report names, and the rate is the latest live
    // measurement.
    m_keyTestDlg->PrepareNewTest(m_port->currentText(), m_baud->currentText(), m_runRate.FramesPerSecond());
    m_keyTestRunning = true;
    // With the flag set, the reader delivers promptly even if the page is paused or hidden.
    UpdateReadPace();
}

void CVexloDlg::OnKeyTestClosed()
{
    m_keyTestDlg->hide();
    m_startStop->setEnabled(true);
    m_keyTest->setEnabled(true);
    // The read pace follows at the next RefreshStatusLine tick.
    m_keyTestRunning = false;
}

void CVexloDlg::OnKeyTestDone()
{
    m_keyTestRunning = false;
}

// ---- channel panel and key combos ----------------------------------------

void CVexloDlg::hidePanel()
{
    // A count of 0 makes colourSwatches and OnSplitWaves leave the swatches alone.
    m_panelCount = 0;
    for (int s = 0; s < kRows; ++s) {
        m_channelCheck[s]->hide();
        m_swatchA[s]->hide();
        m_swatchB[s]->hide();
        m_keyCombo[s]->hide();
    }
}

void CVexloDlg::RebuildChannelPanel(const SampleSet &set)
{
    // A chunk that the reader finishes after the stop must not bring the
    // panel back onto an idle page.
    if (m_run.IsActive() && m_run.StopRequested())
        return;
    showChannelChecks(set);
    colourSwatches();
    m_keyStatus->StartRun(true);
    m_spectrum->StartRun(true);
    m_wave->SetDeviceThresholdsKnown(true);
    // 0 greys the key test button and 1 enables it and refills the key combos; any other value
    // leaves both untouched.
    if (set.keyTestAllowed == 0) {
        m_keyTest->setEnabled(false);
    } else if (set.keyTestAllowed == 1) {
        m_keyTest->setEnabled(true);
        rebuildKeyCombos(set, true);
    }
}

void CVexloDlg::RebuildKeyCombos(bool refill)
{
    rebuildKeyCombos(m_sampleSet, refill);
}

void CVexloDlg::rebuildKeyCombos(const SampleSet &set, bool refill)
{
    const int count = set.channelCount;
    m_keys.channelCount = count;
    // All kRows channel numbers are copied, including slots beyond the count.
    for (int s = 0; s < kRows; ++s)
        m_keys.channelNumbers[s] = set.channelNumbers[s];
    if (refill) {
        // Each of the first count combos gets Key1 to KeyN and no selection; for 4 channels that
        // is Key1 to Key4 in four combos. Signals are blocked so OnKeyComboChanged is not
        // triggered by the refill.
        for (int r = 0; r < count; ++r) {
            const QSignalBlocker blocker(m_keyCombo[r]);
            m_keyCombo[r]->show();
            m_keyCombo[r]->clear();
            for (int k = 1; k <= count; ++k)
                m_keyCombo[r]->addItem(QStringLiteral("Key%1").arg(k));
            m_keys.selected[r] = -1;
        }
    }
    // After rebuild, m_keys.selected holds the entry each combo shows, and duplicate holds the
    // marks applied below.
    m_keys.rebuild();
    for (int r = 0; r < count; ++r) {
        const QSignalBlocker blocker(m_keyCombo[r]);
        m_keyCombo[r]->setCurrentIndex(m_keys.selected[r]);
    }
    applyKeyMarks();
}

void CVexloDlg::OnKeyComboChanged(int row, int item)
{
    // An index of -1, such as a combo that was just cleared, is ignored.
    if (item < 0)
        return;
    m_keys.changed(row, item);
    applyKeyMarks();
}

void CVexloDlg::applyKeyMarks()
{
    for (int r = 0; r < m_keys.channelCount && r < kRows; ++r)
        m_keyCombo[r]->SetState(m_keys.duplicate[r] ? 1 : 0);
}

// ---- deliveries -----------------------------------------------------------

void CVexloDlg::showChannelChecks(const SampleSet &set)
{
    m_panelCount = std::min<int>(set.channelCount, kRows);
    const uint32_t mask = set.displayMask.load();
    for (int s = 0; s < set.channelCount && s < kRows; ++s) {
        const int channel = set.channelNumbers[s];
        // The label is zero-padded to two digits, so channel 7 reads "TK07".
        m_channelCheck[s]->setText(QStringLiteral("TK%1").arg(channel, 2, 10, QLatin1Char('0')));
        // The channel's bit is taken modulo 32, so channel 35 reads bit 3.
        m_channelCheck[s]->setChecked((mask >> (channel % 32)) & 1u);
        m_channelCheck[s]->show();
    }
}

void CVexloDlg::ShowReplayChannels(const SampleSet &set)
{
    m_keyStatus->StartRun(false); // a data file holds no device thresholds
    m_spectrum->StartRun(false);
    m_wave->SetDeviceThresholdsKnown(false);
    hidePanel(); // rows of an earlier replay with more channels
    // The panel as a live run of the same channels shows it: swatches, and the
    // key numbers the key test goes by. A reopened run knows its frame type; a
    // data file does not, and any of them can be tested offline.
    showChannelChecks(set);
    colourSwatches();
    // A data file always gets its key combos; a reopened journal gets them only when its sets
    // allow the key test.
    if (!m_replay.IsJournal() || set.keyTestAllowed == 1)
        rebuildKeyCombos(set, true);
}

void CVexloDlg::RecordSampleSet(const SampleSet &set)
{
    // Reader thread. A set the file refuses is lost and said; the next one tries again.
    const QString path = m_dataFile.Get();
    // With no recording file set, or an empty set, nothing is written.
    if (path.isEmpty() || set.sampleCount <= 0)
        return;
    if (const QString failure = m_recorder.Record(path, set); !failure.isEmpty())
        QMetaObject::invokeMethod(this, [this, failure] { OpenMessage(this, failure); }, Qt::QueuedConnection);
}

void CVexloDlg::DeliverToViews(const SampleSet &set)
{
    m_wave->OnSampleSet(set);
    m_data->OnSampleSet(set);
    m_keyStatus->OnSampleSet(set);
    m_spectrum->OnSampleSet(set);
}

void CVexloDlg::DeliverToKeyTest(const SampleSet &set)
{
    // The test receives the key map as it stands when this sample set arrives.
    m_keyTestDlg->OnSampleSet(set, m_keys.keyMap);
}

void CVexloDlg::AcquisitionEnd()
{
    m_wave->OnAcquisitionEnd();
    m_data->OnAcquisitionEnd();
    m_keyStatus->OnAcquisitionEnd();
    // Emitted only after every view has been told the acquisition ended.
    emit acquisitionEnded();
}

// ---- file commands ----------------------------------------------------------
