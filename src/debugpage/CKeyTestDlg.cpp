#include "CKeyTestDlg.h"

#include "KeyTestTableModel.h"
#include "chipconfig/ChipTable.h"
#include "chipconfig/WrittenThresholdsToChipTable.h"
#include "model/SampleSet.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/UserFileMessage.h"
#include "report/TuningReport.h"
#include "views/ColorRefToQColor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QThread>

const QString CKeyTestDlg::kBadPercentText = QStringLiteral("阈值建议百分比须为1到100之间的整数，例如45%。");

namespace {

constexpr int kColumnWidths[KeyTestRun::kColumns] = {50, 50, 100, 100, 100, 100, 100, 60, 130};
constexpr int kRowHeight = 19;

} // namespace

CKeyTestDlg::CKeyTestDlg(QWidget *owner) : CDialogEx(IDD, 9, owner)
{
    // A pop-up with a caption but no system menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("按键测试"));
    setFixedSize(MapDialogRect(0, 0, 427, 305).size());

    m_table = Place(new QTableView(this), IDC_RESULTS, 7, 7, 413, 168);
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

    m_messages = Place(new QListWidget(this), IDC_MESSAGES, 7, 180, 413, 96);
    m_messages->setSelectionMode(QAbstractItemView::SingleSelection);

    Place(new QLabel(QStringLiteral("阈值建议百分比"), this), 0, 7, 285, 62, 8);
    m_percent = Place(new QComboBox(this), IDC_PERCENT, 70, 283, 48, 12);
    m_percent->setEditable(true);
    m_percent->setInsertPolicy(QComboBox::NoInsert);
    m_percent->addItems({QStringLiteral("40%"), QStringLiteral("50%"), QStringLiteral("60%")});
    m_percent->setCurrentIndex(0);
    m_save = Place(new QPushButton(QStringLiteral("打开文件并保存阈值"), this), IDC_SAVE, 250, 282, 100, 14);
    m_close = Place(new QPushButton(QStringLiteral("关闭"), this), IDC_CLOSE, 360, 282, 60, 14);
    m_report = Place(new QPushButton(QStringLiteral("生成调试报告..."), this), IDC_REPORT, 140, 282, 100, 14);
    m_report->setEnabled(false);
    for (QPushButton *b : {m_save, m_report, m_close})
        b->setAutoDefault(false);

    // A typed percentage counts as soon as it is typed, like a chosen one.
    connect(m_percent, &QComboBox::currentTextChanged, this, &CKeyTestDlg::OnPercentChanged);
    connect(m_save, &QPushButton::clicked, this, &CKeyTestDlg::OnSaveThresholds);
    connect(m_close, &QPushButton::clicked, this, &CKeyTestDlg::OnClose);
    connect(m_report, &QPushButton::clicked, this, &CKeyTestDlg::OnWriteReport);
}

CKeyTestDlg::~CKeyTestDlg()
{
    if (m_writer) {
        m_writer->wait();
        delete m_writer;
    }
}

void CKeyTestDlg::showEvent(QShowEvent *event)
{
    CDialogEx::showEvent(event);
    if (m_centred || !parentWidget())
        return;
    m_centred = true;
    const QRect owner(parentWidget()->mapToGlobal(QPoint(0, 0)), parentWidget()->size());
    QRect frame = frameGeometry();
    frame.moveCenter(owner.center());
    move(frame.topLeft());
}

void CKeyTestDlg::PrepareNewTest(const QString &port, const QString &baud)
{
    m_messages->clear();
    m_test.Start();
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
    const bool finished = m_test.OnSampleSet(set, keyMap, m_newMessages);
    m_frameType = set.frameType;
    m_chipId = set.chipId;
    m_model->Refresh();
    addMessages();
    if (m_test.TableRevision() != m_toldRevision) {
        m_toldRevision = m_test.TableRevision();
        emit suggestionsChanged(m_test.Results(), m_test.Percent());
    }
    if (finished) {
        emit keyTestDone();
        m_percent->setEnabled(true);
        m_save->setEnabled(true);
        m_report->setEnabled(true);
    }
}

void CKeyTestDlg::addMessages()
{
    if (m_newMessages.empty())
        return;
    for (const KeyTestMessage &m : m_newMessages) {
        auto *item = new QListWidgetItem(m.text, m_messages);
        if (m.colour != KeyTestColour::kWindowText)
            item->setForeground(ColorRefToQColor(m.colour));
    }
    std::vector<KeyTestMessage> said;
    said.swap(m_newMessages);
    for (const KeyTestMessage &m : said)
        if (m.pressChannel >= 0)
            emit pressPrompted(m.pressChannel);
    m_messages->scrollToBottom();
}

int CKeyTestDlg::Percent() const
{
    return TypedPercent(m_percent->currentText());
}

void CKeyTestDlg::OnPercentChanged()
{
    m_test.SetPercent(Percent());
    m_model->Refresh();
    emit suggestionsChanged(m_test.Results(), m_test.Percent());
}

void CKeyTestDlg::OnClose()
{
    emit acquisitionEnd();
}

void CKeyTestDlg::reject()
{
    OnClose();
}

void CKeyTestDlg::closeEvent(QCloseEvent *event)
{
    event->ignore();
    OnClose();
}

void CKeyTestDlg::OnSaveThresholds()
{
    if (m_writer)
        return;
    const KeyTestResults &results = m_test.Results();
    const int percent = Percent();
    // Refused before any file is touched: no percentage would write thresholds of 0.
    if (percent == 0) {
        ShowMessage(this, kBadPercentText);
        return;
    }
    if (const int low = FirstKeyBelowMinimum(results, percent); low >= 0) {
        ShowMessage(this, QStringLiteral("TK%1阈值过低!").arg(results.testedChannels[low]));
        return;
    }
    const QString path = GetOpenFileName(this, QString(), QStringLiteral("配置文件(*.inc;*.h)|*.inc;*.h||"));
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
    auto result = std::make_shared<Result>();
    m_writer = QThread::create(
        [=] {
            result->outcome =
                WriteBackThresholds(path, results, percent, &result->reason, &result->note, &result->patched);
        });
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    connect(m_writer, &QThread::finished, this, [this, path, result, percent] {
        m_writer->deleteLater();
        m_writer = nullptr;
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        switch (result->outcome) {
        case WriteBackOutcome::Saved: {
            m_writtenBackTo = path;
            m_writtenBackPercent = percent;
            // The configuration page shows what the header now holds.
            const QString chip = WrittenThresholdsToChipTable(ChipTable::instance(), path, result->patched.text,
                                                              result->patched.channelList);
            QString said = SavedThresholdsText(path, result->patched.channels);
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
        emit writeBackFinished(result->outcome);
    });
    m_writer->start();
}

TuningReportFacts CKeyTestDlg::reportFacts() const
{
    TuningReportFacts facts;
    facts.when = m_started.isValid() ? m_started : QDateTime::currentDateTime();
    if (!m_port.isEmpty())
        facts.source = m_port;
    if (!m_baud.isEmpty())
        facts.baud = m_baud;
    if (m_frameType >= 0)
        facts.frameType = QString::number(m_frameType);
    if (m_chipId >= 0)
        facts.chipId = QStringLiteral("0x%1 (%2)")
                           .arg(QString::number(m_chipId, 16).rightJustified(4, u'0'), QString::number(m_chipId));
    facts.startSample = m_test.StartSample();
    facts.percent = Percent();
    facts.writtenBackTo = m_writtenBackTo;
    facts.writtenBackPercent = m_writtenBackPercent;
    facts.minimumThreshold = m_test.Results().minimumThreshold;
    facts.keys = m_test.Record().Keys();
    return facts;
}

void CKeyTestDlg::OnWriteReport()
{
    const QString name = QStringLiteral("调试报告-%1.pdf").arg(m_started.toString(QStringLiteral("yyyyMMdd-HHmm")));
    const QString path = GetSaveFileName(this, name, QStringLiteral("PDF 文件(*.pdf)|*.pdf||"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString reason;
    const bool written = WriteTuningReport(path, reportFacts(), &reason);
    QApplication::restoreOverrideCursor();
    if (!written)
        ShowMessage(this, QStringLiteral("无法写入调试报告 %1：%2").arg(path, reason));
}
