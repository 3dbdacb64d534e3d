/*
 * Runs the key test dialog, which feeds either live sample sets or a data file into a KeyTestRun
 * (m_test), shows its table through KeyTestTableModel and its messages in a list, and lets the
 * user write the threshold suggestions into a config header or a PDF report. PrepareNewTest or
 * RunOnFile begins a test and greys the percentage, save and report controls; testEnded enables
 * them again once OnSampleSet sees the test finish or a file run succeeds. Messages that a step
 * queues in m_newMessages are shown and drained by addMessages, which also emits pressPrompted.
 * The percentage drives m_test and suggestionsChanged, and the threshold write-back runs on a
 * QThread while the dialog is disabled.
 */
#include "CKeyTestDlg.h"

#include "platform/UserProfile.h"

#include "KeyTestTableModel.h"
#include "chipconfig/ChipTable.h"
#include "chipconfig/WrittenThresholdsToChipTable.h"
#include "model/SampleSet.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/UserFileMessage.h"
#include "ReportProjectDlg.h"
#include "report/ReportProjectFields.h"
#include "report/TuningReport.h"
#include "views/ColorRefToQColor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QBoxLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QThread>

// Shown by OnSaveThresholds when Percent() returns 0.
const QString CKeyTestDlg::kBadPercentText = QStringLiteral("阈值建议百分比须为1到100之间的整数，例如45%。");

namespace {

// Starting pixel widths, one per result column; the array's size ties it to KeyTestRun::kColumns,
// and fitColumns only ever widens a column from these.
constexpr int kColumnWidths[KeyTestRun::kColumns] = {50, 50, 100, 100, 100, 100, 100, 60, 130};
constexpr int kRowHeight = 19;
// The profile value is stored as "WIDTHxHEIGHT" text, for example "640x480", and is parsed back in
// the constructor.
const QString kSizeKey = QStringLiteral("KeyTestDialog/size");

} // namespace

CKeyTestDlg::CKeyTestDlg(QWidget *owner) : CDialogEx(IDD, 9, owner)
{
    // A pop-up with a caption and a maximise button but no system menu; it
    // grows with its frame, so every column can be seen whole.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    setWindowTitle(QStringLiteral("按键测试"));
    setSizeGripEnabled(true);

    m_table = Place(new QTableView(this), IDC_RESULTS, 7, 7, 413, 168);
    // The model is given m_test, and it is told to Refresh after each change made to m_test.
    m_model = new KeyTestTableModel(m_test, font(), this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    for (int c = 0; c < KeyTestRun::kColumns; ++c)
        m_table->setColumnWidth(c, kColumnWidths[c]);
    // The last column takes whatever width remains after the fixed widths.
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_messages = Place(new QListWidget(this), IDC_MESSAGES, 7, 180, 413, 96);
    m_messages->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *percentLabel = Place(new QLabel(QStringLiteral("阈值建议百分比"), this), 0, 7, 285, 62, 8);
    m_percent = Place(new QComboBox(this), IDC_PERCENT, 70, 283, 48, 12);
    // Editable but with NoInsert, so a typed value such as "45%" is used as the current text and
    // is never added to the list.
    m_percent->setEditable(true);
    m_percent->setInsertPolicy(QComboBox::NoInsert);
    m_percent->addItems({QStringLiteral("40%"), QStringLiteral("50%"), QStringLiteral("60%")});
    m_percent->setCurrentIndex(0);
    m_save = Place(new QPushButton(QStringLiteral("打开文件并保存阈值"), this), IDC_SAVE, 250, 282, 100, 14);
    m_close = Place(new QPushButton(QStringLiteral("关闭"), this), IDC_CLOSE, 360, 282, 60, 14);
    m_report = Place(new QPushButton(QStringLiteral("生成调试报告..."), this), IDC_REPORT, 140, 282, 100, 14);
    // Stays greyed until the first test ends; testEnded enables it.
    m_report->setEnabled(false);
    // It gets the same rectangle as m_report, but the button row layout below puts them side by
    // side, so the overlap never shows.
    m_reportFields = Place(new QPushButton(QStringLiteral("报告信息..."), this), IDC_REPORT_FIELDS, 140, 282, 60, 14);
    m_reportFields->setToolTip(QStringLiteral("调试报告第一页的项目、电路板、客户、测试人员、固件版本与备注"));
    // With autoDefault off, Enter never presses whichever button has focus; together with the
    // empty accept(), Enter does nothing.
    for (QPushButton *b : {m_save, m_report, m_reportFields, m_close})
        b->setAutoDefault(false);
    m_pacing = Place(new QLabel(KeyTestPacingText(m_test.Pacing()), this), IDC_PACING, 7, 298, 413, 8);
    m_pacing->setWordWrap(true);

    // The Part's rectangles, kept in proportion as the dialog grows.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(percentLabel);
    buttons->addWidget(m_percent);
    buttons->addStretch(1);
    for (QPushButton *b : {m_reportFields, m_report, m_save, m_close})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    // A margin of 7 dialog units, converted to pixels, matches the 7-unit inset of the Place
    // rectangles.
    layout->setContentsMargins(MapDialogRect(0, 0, 7, 7).width(), MapDialogRect(0, 0, 7, 7).height(),
                               MapDialogRect(0, 0, 7, 7).width(), MapDialogRect(0, 0, 7, 7).height());
    // The stretch factors are the table's and the list's heights in dialog units, so any extra
    // height is shared 168:96; for example, 100 spare pixels give roughly 64 to the table and 36
    // to the list.
    layout->addWidget(m_table, 168);
    layout->addWidget(m_messages, 96);
    layout->addWidget(m_pacing);
    layout->addLayout(buttons);

    // At least the Part's size; wide enough for every column; or as the user left it.
    QSize size = MapDialogRect(0, 0, 427, 305).size();
    int columns = 0;
    for (int c = 0; c < KeyTestRun::kColumns; ++c)
        columns += std::max(m_table->columnWidth(c), m_table->horizontalHeader()->sectionSizeHint(c));
    // The minimum width is the sum of the columns plus the table frame on both sides, the vertical
    // scroll bar, and the left and right layout margins.
    size.setWidth(std::max(size.width(), columns + 2 * m_table->frameWidth() +
                                             m_table->verticalScrollBar()->sizeHint().width() +
                                             layout->contentsMargins().left() + layout->contentsMargins().right()));
    const QStringList kept = ProfileValue(kSizeKey).split(u'x');
    // Anything other than exactly two parts gives an invalid QSize and keeps the computed size.
    // "800x600" gives QSize(800, 600), which is then raised to at least minimumSizeHint().
    const QSize remembered = kept.size() == 2 ? QSize(kept[0].toInt(), kept[1].toInt()) : QSize();
    if (remembered.isValid())
        size = remembered.expandedTo(minimumSizeHint());
    resize(size);
    // Set only after the restoring resize, so resizeEvent records no size before this point.
    m_sizeRestored = true;

    // A typed percentage counts as soon as it is typed, like a chosen one.
    connect(m_percent, &QComboBox::currentTextChanged, this, &CKeyTestDlg::OnPercentChanged);
    connect(m_save, &QPushButton::clicked, this, &CKeyTestDlg::OnSaveThresholds);
    connect(m_close, &QPushButton::clicked, this, &CKeyTestDlg::OnClose);
    connect(m_report, &QPushButton::clicked, this, &CKeyTestDlg::OnWriteReport);
    connect(m_reportFields, &QPushButton::clicked, this, &CKeyTestDlg::OnReportFields);
}

CKeyTestDlg::~CKeyTestDlg()
{
    if (m_userSize.isValid()) // a dialog destroyed while shown hides no more
        SetProfileValue(kSizeKey, QStringLiteral("%1x%2").arg(m_userSize.width()).arg(m_userSize.height()));
    if (m_writer) {
        // Blocks until any running write-back thread ends, then deletes it.
        m_writer->wait();
        delete m_writer;
    }
}

void CKeyTestDlg::resizeEvent(QResizeEvent *event)
{
    CDialogEx::resizeEvent(event);
    // The size the user gave it, not a maximised one.
    if (m_sizeRestored && isVisible() && !isMaximized() && !isFullScreen())
        m_userSize = size();
}

void CKeyTestDlg::hideEvent(QHideEvent *event)
{
    CDialogEx::hideEvent(event);
    // Written once as it goes, not at every step of a drag.
    if (m_userSize.isValid())
        SetProfileValue(kSizeKey, QStringLiteral("%1x%2").arg(m_userSize.width()).arg(m_userSize.height()));
}

void CKeyTestDlg::fitColumns()
{
    QHeaderView *header = m_table->horizontalHeader();
    for (int c = 0; c < KeyTestRun::kColumns; ++c) {
        // The cast reaches the public sizeHintForColumn of QAbstractItemView, which dispatches to
        // the table's own override. Columns are only widened and never narrowed, so a column the
        // user made wider stays that way.
        const int needed = std::max({kColumnWidths[c], header->sectionSizeHint(c), static_cast<QAbstractItemView *>(m_table)->sizeHintForColumn(c)});
        if (m_table->columnWidth(c) < needed)
            m_table->setColumnWidth(c, needed);
    }
}

void CKeyTestDlg::showEvent(QShowEvent *event)
{
    CDialogEx::showEvent(event);
    fitColumns();
    // Centring happens on the first show only, and never when there is no parent widget.
    if (m_centred || !parentWidget())
        return;
    m_centred = true;
    // The owner's rectangle is in global coordinates. frameGeometry includes the title bar, so the
    // whole window is centred and not just its client area.
    const QRect owner(parentWidget()->mapToGlobal(QPoint(0, 0)), parentWidget()->size());
    QRect frame = frameGeometry();
    frame.moveCenter(owner.center());
    move(frame.topLeft());
}

void CKeyTestDlg::PrepareNewTest(const QString &port, const QString &baud, double framesPerSecond)
{
    m_messages->clear();
    // Clears the result of the last file run, so the report shows no untested channels from an
    // earlier file.
    m_offline = OfflineKeyTestResult{};
    m_test.SetPresetsKnown(true);
    m_test.SetPacing(KeyTestPacing::ForRate(framesPerSecond));
    m_test.Start();
    m_pacing->setText(KeyTestPacingText(m_test.Pacing()));
    m_percent->setEnabled(false);
    m_save->setEnabled(false);
    m_report->setEnabled(false);
    m_port = port;
    m_baud = baud;
    m_started = QDateTime::currentDateTime();
    m_writtenBackTo.clear();
    m_writtenBackPercent = 0;
    emit testStarted();
}

void CKeyTestDlg::OnSampleSet(const SampleSet &set, const KeyTestRun::KeyMap &keyMap)
{
    // m_test appends this step's messages to m_newMessages and returns true on the step that ends
    // the test.
    const bool finished = m_test.OnSampleSet(set, keyMap, m_newMessages);
    m_frameType = set.frameType;
    m_chipId = set.chipId;
    m_model->Refresh();
    // The columns are refitted only when the table's revision changes, not on every sample set.
    // The initial all-ones value makes the first set refit unless the revision happens to equal
    // it.
    if (m_fittedRevision != m_test.TableRevision()) {
        m_fittedRevision = m_test.TableRevision();
        fitColumns();
    }
    addMessages();
    // suggestionsChanged is emitted once per new table revision; since m_toldRevision starts at 0,
    // a revision of 0 is never told.
    if (m_test.TableRevision() != m_toldRevision) {
        m_toldRevision = m_test.TableRevision();
        emit suggestionsChanged(m_test.Results(), m_test.Percent());
    }
    // keyTestDone is emitted before the controls are enabled again.
    if (finished) {
        emit keyTestDone();
        testEnded();
    }
}

void CKeyTestDlg::testEnded()
{
    m_percent->setEnabled(true);
    m_save->setEnabled(true);
    m_report->setEnabled(true);
}

bool CKeyTestDlg::RunOnFile(const QString &path, const QVector<int> &keys, double framesPerSecond)
{
    m_messages->clear();
    m_port = path;
    m_baud.clear();
    // Marked unknown until the file run fills them in from m_offline.
    m_frameType = -1;
    m_chipId = -1;
    m_started = QDateTime::currentDateTime();
    m_writtenBackTo.clear();
    m_writtenBackPercent = 0;
    m_percent->setEnabled(false);
    m_save->setEnabled(false);
    m_report->setEnabled(false);
    emit testStarted();
    OfflineKeyTestOptions options;
    options.keys = keys;
    // The percentage is read once, when the run starts; a later change goes through
    // OnPercentChanged.
    options.percent = Percent();
    options.framesPerSecond = framesPerSecond;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ran = OfflineKeyTestRun(path, options, m_test, &m_offline, &error);
    // Retried only when the first attempt failed and keys were given. The error that gets reported
    // comes from the second attempt.
    if (!ran && !keys.isEmpty()) {
        // The page's keys may be those of another run: the file's own order then.
        options.keys.clear();
        ran = OfflineKeyTestRun(path, options, m_test, &m_offline, &error);
    }
    // The busy cursor covers both attempts and is restored before any messages are shown.
    QApplication::restoreOverrideCursor();
    m_pacing->setText(KeyTestPacingText(m_test.Pacing()));
    m_frameType = m_offline.frameType;
    m_chipId = m_offline.chipId;
    if (!ran) {
        // On failure there is a single red message with the path and the reason; testEnded is not
        // called, so the percentage, save and report controls stay greyed.
        m_newMessages.push_back({FileNotReadText(path, error), KeyTestColour::kRed});
        addMessages();
        return false;
    }
    // Assignment replaces the queue, so anything still unshown from before is dropped in favour of
    // the file run's messages.
    m_newMessages = m_offline.messages;
    // A channel of 0 or more means a key was found pressed during the noise window, and sample
    // tells where that press began.
    if (m_offline.pressInNoise.channel >= 0)
        m_newMessages.push_back({QStringLiteral("TK%1 在噪声测量期间（第 %2 个样本起）已被按下：记录开始时按键未松开，噪声不可信。")
                                     .arg(m_offline.pressInNoise.channel)
                                     .arg(m_offline.pressInNoise.sample),
                                 KeyTestColour::kRed});
    if (!m_offline.untested.isEmpty()) {
        QStringList names;
        for (int channel : m_offline.untested)
            names << QStringLiteral("TK%1").arg(channel);
        m_newMessages.push_back({QStringLiteral("数据在 %1 帧后结束，未能测试：%2")
                                     .arg(QString::number(m_offline.frames), names.join(QStringLiteral("、"))),
                                 KeyTestColour::kRed});
    }
    m_model->Refresh();
    fitColumns();
    for (KeyTestMessage &m : m_newMessages)
        m.pressChannel = -1; // nobody is to press anything
    addMessages();
    testEnded();
    return true;
}

void CKeyTestDlg::addMessages()
{
    if (m_newMessages.empty())
        return;
    for (const KeyTestMessage &m : m_newMessages) {
        auto *item = new QListWidgetItem(m.text, m_messages);
        // Messages in window-text colour keep the list's default foreground, so they follow the
        // palette.
        if (m.colour != KeyTestColour::kWindowText)
            item->setForeground(ColorRefToQColor(m.colour));
    }
    // The queue is emptied before pressPrompted is emitted, so a slot that causes new messages
    // does not see these ones again.
    std::vector<KeyTestMessage> said;
    said.swap(m_newMessages);
    for (const KeyTestMessage &m : said)
        if (m.pressChannel >= 0)
            emit pressPrompted(m.pressChannel);
    m_messages->scrollToBottom();
}

int CKeyTestDlg::Percent() const
{
    // Parsing is left to TypedPercent; for example, "45%" gives 45, and text that cannot be read
    // gives 0.
    return TypedPercent(m_percent->currentText());
}

void CKeyTestDlg::OnPercentChanged()
{
    // The model and the listeners of suggestionsChanged both follow the new percentage at once,
    // without waiting for the next sample set.
    m_test.SetPercent(Percent());
    m_model->Refresh();
    emit suggestionsChanged(m_test.Results(), m_test.Percent());
}

void CKeyTestDlg::OnClose()
{
    // Only signals; the page's OnKeyTestClosed is what hides the dialog.
    emit acquisitionEnd();
}

void CKeyTestDlg::reject()
{
    OnClose();
}

void CKeyTestDlg::closeEvent(QCloseEvent *event)
{
    // The close is ignored, so the window stays until its owner hides it in answer to
    // acquisitionEnd.
    event->ignore();
    OnClose();
}

void CKeyTestDlg::OnSaveThresholds()
{
    // A second click while a write-back is still running does nothing.
    if (m_writer)
        return;
    const KeyTestResults &results = m_test.Results();
    const int percent = Percent();
    // Refused before any file is touched: no percentage would write thresholds of 0.
    if (percent == 0) {
        ShowMessage(this, kBadPercentText);
        return;
    }
    // The returned value is an index into testedChannels, and -1 means no key falls below the
    // minimum.
    if (const int low = FirstKeyBelowMinimum(results, percent); low >= 0) {
        ShowMessage(this, QStringLiteral("TK%1阈值过低!").arg(results.testedChannels[low]));
        return;
    }
    const QString path = GetOpenFileName(this, QString(), QStringLiteral("配置文件(*.inc;*.h)|*.inc;*.h||"));
    // A cancelled file dialog gives an empty path, and nothing is written.
    if (!path.isEmpty())
        writeBack(path);
}

void CKeyTestDlg::writeBack(const QString &path)
{
    // A large file takes a while; the window keeps painting meanwhile.
    const KeyTestResults results = m_test.Results();
    const int percent = Percent();
    struct Result
    {
        WriteBackOutcome outcome = WriteBackOutcome::NotRead;
        QString reason, note;
        PatchedThresholds patched;
    };
    // Shared between the worker lambda and the finished handler, since each holds its own copy of
    // the pointer.
    auto result = std::make_shared<Result>();
    m_writer = QThread::create(
        [=] {
            result->outcome =
                WriteBackThresholds(path, results, percent, &result->reason, &result->note, &result->patched);
        });
    // Disabling the whole dialog blocks another save or a percentage change until the finished
    // handler enables it again.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // finished is emitted on the worker thread. Because this dialog is the context object, the
    // handler runs queued on the GUI thread.
    connect(m_writer, &QThread::finished, this, [this, path, result, percent] {
        // deleteLater is used because the thread object is still emitting finished at this point.
        // Clearing m_writer right away lets a new save and the destructor see that no thread is
        // running.
        m_writer->deleteLater();
        m_writer = nullptr;
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        switch (result->outcome) {
        case WriteBackOutcome::Saved: {
            m_writtenBackTo = path;
            // Only a successful save records the path and percentage, and reportFacts passes them
            // on to the report.
            m_writtenBackPercent = percent;
            // The configuration page shows what the header now holds.
            const QString chip = WrittenThresholdsToChipTable(ChipTable::instance(), path, result->patched.text,
                                                              result->patched.channelList);
            QString said = SavedThresholdsText(path, result->patched.channels);
            // An empty chip name means the configuration page was not updated, so no second line
            // is added.
            if (!chip.isEmpty())
                said += u'\n' + ConfigPageUpdatedText(chip);
            ShowMessage(this, said);
            if (!result->note.isEmpty())
                ShowMessage(this, FileWrittenNoteText(path, result->note));
            break;
        }
        case WriteBackOutcome::NothingFound:
            ShowMessage(this, QStringLiteral("打开的配置文件不正确!"));
            break;
        case WriteBackOutcome::NotRead:
            ShowMessage(this, FileNotReadText(path, result->reason));
            break;
        case WriteBackOutcome::NotWritten:
            ShowMessage(this, FileNotWrittenText(path, result->reason));
            break;
        }
        // Emitted for every outcome, after its message has been shown.
        emit writeBackFinished(result->outcome);
    });
    m_writer->start();
}

TuningReportFacts CKeyTestDlg::reportFacts() const
{
    TuningReportFacts facts;
    // A report written before any test began is dated now.
    facts.when = m_started.isValid() ? m_started : QDateTime::currentDateTime();
    if (!m_port.isEmpty())
        facts.source = m_port;
    if (!m_baud.isEmpty())
        facts.baud = m_baud;
    if (m_frameType >= 0)
        facts.frameType = QString::number(m_frameType);
    facts.chipId = ReportChipIdText(m_frameType, m_chipId);
    facts.startSample = m_test.StartSample();
    facts.percent = Percent();
    facts.writtenBackTo = m_writtenBackTo;
    facts.writtenBackPercent = m_writtenBackPercent;
    facts.minimumThreshold = m_test.Results().minimumThreshold;
    facts.keys = m_test.Record().Keys();
    // Comes only from the last file run, and PrepareNewTest clears it for a live test.
    facts.untested = m_offline.untested;
    facts.pacing = m_test.Pacing();
    facts.project = ReportProject();
    return facts;
}

TuningReportProject CKeyTestDlg::ReportProject() const
{
    TuningReportProject project = LoadReportProject();
    // The chip given through SetChip overrides whatever the stored project fields hold.
    project.chip = m_chip;
    return project;
}

void CKeyTestDlg::OnReportFields()
{
    ReportProjectDlg form(ReportProject(), this);
    // The fields are stored only when the form is accepted; a cancel keeps the old ones.
    if (form.exec() == QDialog::Accepted)
        SaveReportProject(form.Project());
}

void CKeyTestDlg::OnWriteReport()
{
    // The suggested name carries the test's start time in yyyyMMdd-HHmm form; with no valid start
    // time the stamp is empty.
    const QString name = QStringLiteral("调试报告-%1.pdf").arg(m_started.toString(QStringLiteral("yyyyMMdd-HHmm")));
    const QString path = GetSaveFileName(this, name, QStringLiteral("PDF 文件(*.pdf)|*.pdf||"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString reason;
    // Unlike the threshold write-back, the report is written on the GUI thread, under a wait
    // cursor.
    const bool written = WriteTuningReport(path, reportFacts(), &reason);
    QApplication::restoreOverrideCursor();
    if (!written)
        ShowMessage(this, QStringLiteral("无法写入调试报告 %1：%2").arg(path, reason));
}
