#pragma once

#include "keytest/KeyTestRun.h"
#include "keytest/OfflineKeyTestRun.h"
#include "keytest/WriteBackThresholds.h"
#include "platform/CDialogEx.h"
#include "report/TuningReportFacts.h"

#include <QDateTime>

#include <vector>

class KeyTestTableModel;
class QComboBox;
class QListWidget;
class QPushButton;
class QTableView;
class QThread;

// "按键测试" (dialog 132): the skin of the guided key test. Owned by the
// debugging page, created once and hidden until the page starts a test; the
// page then hands it every sample set. It tells the page when it needs no
// more (keyTestDone, 0x469) and when the user closed it (acquisitionEnd,
// 0x468). "打开文件并保存阈值" writes the suggestions into a config header;
// "生成调试报告..." writes the tuning report.
class CKeyTestDlg : public CDialogEx
{
    Q_OBJECT
public:
    static constexpr int IDD = 132;
    static constexpr int IDC_RESULTS = 1120;
    static constexpr int IDC_MESSAGES = 1118;
    static constexpr int IDC_PERCENT = 1121;
    static constexpr int IDC_SAVE = 1122;
    static constexpr int IDC_CLOSE = 1119;
    static constexpr int IDC_REPORT = 1123;
    static constexpr int IDC_REPORT_FIELDS = 1124;
    static constexpr int IDC_PACING = 1125;

    explicit CKeyTestDlg(QWidget *owner);
    ~CKeyTestDlg() override;

    // A new test: the message list emptied, phase 0, the percentage, the save
    // and the report button disabled until the test ends. The port and baud
    // rate are what the report names; the frame rate (as the page's status
    // line measured it, 0 not known) sets the limits in frames.
    void PrepareNewTest(const QString &port = QString(), const QString &baud = QString(),
                        double framesPerSecond = 0);
    // One step of the test on a sample set (valid during the call only).
    void OnSampleSet(const SampleSet &set, const KeyTestRun::KeyMap &keyMap);
    // The test on a reopened run's journal or a replayed data file, as
    // `kelvra-cli keytest` runs it: `keys` the channels in key order (empty:
    // the file's), `framesPerSecond` the rate (a journal's own when it has
    // one). Messages, table and report as for a live test; a file that cannot
    // be tested is said in the message list. Returns true when it ran.
    bool RunOnFile(const QString &path, const QVector<int> &keys, double framesPerSecond = 0);

    // The chip chosen on "配置" (model and package), for the report.
    void SetChip(const QString &chip) { m_chip = chip; }
    // The report's first page: the remembered fields and the chip.
    TuningReportProject ReportProject() const;
    // "报告信息...": edits and remembers the report's project fields.
    void OnReportFields();

    void OnPercentChanged();
    void OnSaveThresholds();
    void OnWriteReport();
    void OnClose();

    // The percentage chosen or typed (TypedPercent): 1 to 100, or 0 when the
    // edit field holds anything else.
    int Percent() const;
    // Said when saving with no usable percentage.
    static const QString kBadPercentText;
    const KeyTestRun &Test() const { return m_test; }
    QTableView *ResultTable() const { return m_table; }
    QListWidget *MessageList() const { return m_messages; }

signals:
    // A new test began (its noise window comes first), and it asks the user
    // to press the key on `channel`.
    void testStarted();
    void pressPrompted(int channel);
    void keyTestDone();
    void acquisitionEnd();
    // The write-back ended with this outcome (after its message box).
    void writeBackFinished(WriteBackOutcome outcome);
    // The results or the percentage changed: what the suggestions now are.
    void suggestionsChanged(const KeyTestResults &results, int percent);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape closes the dialog as "关闭" does, so the page hears of it.
    void reject() override;
    // Enter does nothing: the dialog has no OK.
    void accept() override {}

private:
    void addMessages();
    void testEnded();
    // Every column at least as wide as its header and its cells.
    void fitColumns();
    void writeBack(const QString &path);
    TuningReportFacts reportFacts() const;

    KeyTestRun m_test;
    uint64_t m_toldRevision = 0; // of the table, when the suggestions were last told
    std::vector<KeyTestMessage> m_newMessages;
    KeyTestTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QListWidget *m_messages = nullptr;
    QComboBox *m_percent = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_report = nullptr;
    QPushButton *m_reportFields = nullptr;
    class QLabel *m_pacing = nullptr;
    QPushButton *m_close = nullptr;
    QThread *m_writer = nullptr;
    bool m_centred = false;
    bool m_sizeRestored = false;
    QSize m_userSize; // the size the user last gave it, kept when it hides
    uint64_t m_fittedRevision = ~uint64_t(0);
    // What the report tells besides the results.
    QString m_port, m_baud;
    QDateTime m_started;
    int32_t m_frameType = -1;
    int32_t m_chipId = -1;
    QString m_chip;
    OfflineKeyTestResult m_offline; // the last test on a file
    QString m_writtenBackTo;
    int m_writtenBackPercent = 0;
};
