// "最近的运行": the menu of the runs the journal kept, filled when it opens.

#include "CVexloDlg.h"

#include "acquisition/RunJournalFolder.h"
#include "acquisition/RunJournalRecent.h"
#include "acquisition/RunJournalText.h"

#include <QAction>
#include <QMenu>

void CVexloDlg::FillRecentRunsMenu(QMenu *menu)
{
    m_recentRunsMenu = menu;
    menu->clear();
    // Header and tail of each run only: the menu opens at once, whatever the runs' size.
    const QList<RunJournalSummary> runs = m_recentRunList->List(RunJournalFolder());
    for (const RunJournalSummary &run : runs) {
        const QString path = run.path;
        QAction *item = menu->addAction(RecentRunCaption(run));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { OnOpenRecentRun(path); });
    }
    if (runs.isEmpty())
        menu->addAction(QStringLiteral("（没有记录的运行）"))->setEnabled(false);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("运行记录空间...")), &QAction::triggered, this, &CVexloDlg::OnJournalBudget);
}

void CVexloDlg::onRunSummarized(const RunJournalSummary &summary)
{
    // A run read in the background: its item, if the menu still shows it, gets its facts.
    if (!m_recentRunsMenu)
        return;
    for (QAction *item : m_recentRunsMenu->actions())
        if (item->data().toString() == summary.path)
            item->setText(RecentRunCaption(summary));
}
