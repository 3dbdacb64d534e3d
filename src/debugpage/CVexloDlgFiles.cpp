// The debugging page's file commands: data files (record, replay), the runs
// kept by the journal, and debug settings files.

#include "CVexloDlg.h"

#include "acquisition/BaudRates.h"
#include "acquisition/DebugSettings.h"
#include "acquisition/LinkStatusText.h"
#include "acquisition/RunJournalFolder.h"
#include "acquisition/RunJournalText.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/UserFile.h"
#include "platform/UserFileMessage.h"
#include "views/CDataDlg.h"
#include "views/CMyComboBox.h"
#include "views/CWaveDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>

namespace {

const QString kDataFileFilter = QStringLiteral("CSV Files(*.csv)|*.csv||");
const QString kDuplicateKeys = QStringLiteral("键值重复设置,请修改!");

} // namespace

bool CVexloDlg::ReplayMayStart()
{
    // Live runs and replays share the sample set and the path.
    if (isLive() || m_run.IsActive() || m_starter.IsBusy()) {
        ShowMessage(this, kDebugging);
        return false;
    }
    if (m_replay.IsActive()) {
        ShowMessage(this, kReplaying);
        return false;
    }
    return true;
}

void CVexloDlg::OnOpenDataFile()
{
    if (!ReplayMayStart())
        return;
    const QString file = GetOpenFileName(this, QString(), kDataFileFilter);
    if (file.isEmpty())
        return;
    // A pipe, a device or a folder is refused before anything changes.
    if (const QString refusal = UserFileRefusal(file); !refusal.isEmpty()) {
        ShowMessage(this, FileNotReadText(file, refusal));
        return;
    }
    m_replayFile = file;
    m_replayedPath = file;
    m_wave->OnAcquisitionEnd();
    m_wave->SetFrameRate(0); // a data file holds no clock
    m_data->OnAcquisitionEnd();
    m_dataFile.Set(file);
    // Every replay shows its own channels, also right after a live run, whose
    // stop hid the panel.
    m_flags.panelRefresh = true;
    if (m_replay.Start(file, m_dataFile, m_sampleSet, m_flags, m_adapter)) {
        RefreshStatusLine(); // not the end of the previous replay
        m_statusTimer.start();
    }
}

void CVexloDlg::OnOpenRecentRun(const QString &journal)
{
    if (!ReplayMayStart())
        return;
    m_wave->OnAcquisitionEnd();
    m_data->OnAcquisitionEnd();
    m_flags.panelRefresh = true;
    m_replayName = QFileInfo(journal).completeBaseName();
    m_replayedPath = journal;
    m_replay.StartJournal(journal, m_sampleSet, m_flags, m_adapter);
    RefreshStatusLine();
    m_statusTimer.start();
}

void CVexloDlg::onReplayFinished()
{
    m_statusTimer.stop();
    // The key test runs on what was replayed, as it runs live.
    if (!m_replay.OpenFailure().isEmpty() || !m_replay.JournalProblem().isEmpty() || m_replay.FramesDelivered() == 0)
        m_replayedPath.clear();
    m_keyTest->setEnabled(!m_replayedPath.isEmpty());
    m_wave->SetFrameRate(m_replay.JournalFramesPerSecond());
    if (!m_replay.IsJournal()) {
        emit replayFinished();
        if (const QString failure = m_replay.OpenFailure(); !failure.isEmpty()) {
            setStatus(FileNotReadText(m_replayFile, failure), true);
            ShowMessage(this, FileNotReadText(m_replayFile, failure));
            return;
        }
        setStatus(ReplaySummaryText(m_replay.FramesDelivered(), m_replay.MisfitLines()), false);
        return;
    }
    if (!m_replay.JournalProblem().isEmpty()) {
        setStatus(QStringLiteral("未能打开运行记录 %1").arg(m_replayName), true);
        ShowMessage(this, QStringLiteral("%1: %2").arg(m_replayName, m_replay.JournalProblem()));
    } else {
        setStatus(ReopenedRunText(m_replay.FramesDelivered(), m_replay.JournalDamaged(), m_replay.JournalStoppedAt(),
                                  m_replay.BytesTotal()),
                  m_replay.JournalDamaged());
    }
    emit replayFinished();
}

void CVexloDlg::OnJournalBudget()
{
    bool ok = false;
    const int mb = QInputDialog::getInt(this, windowTitle(),
                                        QStringLiteral("运行记录最多占用的磁盘空间（MB，0 表示不记录）："),
                                        int(JournalBudgetFromText(m_journalMB) >> 20), 0, 1 << 24, 256, &ok);
    if (ok)
        SetJournalBudgetAsked(mb);
}

bool CVexloDlg::SetJournalBudgetAsked(int megabytes)
{
    // A budget below what the kept runs take deletes the oldest at the next
    // run's start: say how many first.
    const int going = RunJournalsOverBudget(ListRunJournals(RunJournalFolder()), qint64(megabytes) << 20);
    if (megabytes > 0 && going > 0
        && !AskYesNo(this, QStringLiteral("已保存的运行记录超过 %1 MB。下次开始调试时将删除最早的 %2 个运行记录。\n确定吗？")
                               .arg(QString::number(megabytes), QString::number(going))))
        return false;
    m_journalMB = QString::number(megabytes);
    return true;
}

void CVexloDlg::OnSaveDataFile()
{
    // The dialog adds ".csv" to a bare name itself, so that its question
    // before replacing a file is about the file that is then replaced.
    QString path = GetSaveFileName(this, QString(), kDataFileFilter, QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".csv");
        // The dialog asked about the name as chosen, not about this one.
        if (QFileInfo::exists(path)
            && !AskYesNo(this, QStringLiteral("%1 已存在。\n要替换它吗？").arg(QDir::toNativeSeparators(path))))
            return;
    }
    // A fresh recording starts with a fresh header; a pipe or device chosen
    // is refused, never removed.
    if (const QString refusal = RecordingTargetRefusal(path); !refusal.isEmpty()) {
        ShowMessage(this, FileNotWrittenText(path, refusal));
        return;
    }
    QFile::remove(path);
    m_dataFile.Set(path);
}

void CVexloDlg::OnOpenSettingsFile()
{
    const QString path = GetOpenFileName(this, QStringLiteral("*.ini"),
                                         QStringLiteral("配置文件 (*.ini)|*.ini|All Files (*.*)|*.*||"));
    if (path.isEmpty())
        return;
    DebugSettings settings;
    QString reason;
    if (!LoadDebugSettings(path, settings, &reason)) {
        ShowMessage(this, FileNotReadText(path, reason));
        return;
    }
    m_historyMemoryMB = settings.historyMemoryMB; // kept for the next save
    // The journals' budget is the user's own: a colleague's file that carries
    // one must not make the next run delete this bench's runs. Kept as read,
    // for the next save.
    m_settingsJournalMB = settings.journalMB;
    ApplyHistoryBudget(settings.historyMemoryMB);
    for (int k = 0; k < settings.KeysToApply(); ++k) {
        m_keys.keyMap[k] = settings.keys[k];
        m_keys.duplicate[k] = false;
        m_keyCombo[k]->SetState(0);
    }
    if (!isLive()) {
        m_baud->setCurrentIndex(BaudListIndex(settings.baudRate));
        const bool knownPower = settings.vol >= 0 && settings.vol < m_power->count();
        m_power->setCurrentIndex(knownPower ? settings.vol : -1);
    } else {
        // The combos are locked during a run; the key numbering follows at once.
        RebuildKeyCombos(false);
    }
}

void CVexloDlg::OnSaveSettingsFile()
{
    const int count = m_sampleSet.channelCount;
    for (int r = 0; r < count && r < kRows; ++r) {
        if (m_keyCombo[r]->State() == 1) {
            ShowMessage(this, kDuplicateKeys);
            return;
        }
    }
    DebugSettings settings;
    // A typed rate is saved as typed; text that is no rate is refused.
    settings.baudRate = BaudRateToSave(m_baud->currentText());
    if (settings.baudRate <= 0) {
        ShowMessage(this, kBadBaudRate);
        return;
    }
    const QString path = GetSaveFileName(this, QStringLiteral(".ini"), QStringLiteral("配置文件(*.ini)|*.ini||"));
    if (path.isEmpty())
        return;
    settings.vol = m_power->currentIndex();
    settings.count = count;
    std::copy(m_keys.keyMap.begin(), m_keys.keyMap.end(), settings.keys.begin());
    settings.historyMemoryMB = m_historyMemoryMB;
    settings.journalMB = m_settingsJournalMB;
    QString reason, note;
    if (!SaveDebugSettings(path, settings, &reason, &note))
        ShowMessage(this, FileNotWrittenText(path, reason));
    else if (!note.isEmpty())
        ShowMessage(this, FileWrittenNoteText(path, note));
}
