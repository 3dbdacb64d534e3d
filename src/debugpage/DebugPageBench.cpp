/*
 * Copies the debugging page's bench choices between its controls and the stored bench values.
 * RestoreBench reads each key, sets the matching combo, check box, journal budget and inner tab,
 * and then calls the page's own handlers so that the views follow what was restored. RememberBench
 * gathers the same controls into one list and writes it with a single SetBenchValues call. A page
 * marked by MarkDemoBench carries a dynamic property, and that property keeps its port and supply
 * out of the list. Controls are found by id through the page's Item template.
 */
#include "DebugPageBench.h"

#include "acquisition/NetworkAddress.h"

#include "CVexloDlg.h"
#include "platform/BenchSettings.h"
#include "platform/CTabCtrl.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

namespace {

// Name of the dynamic Qt property set on the page; RememberBench only checks whether it reads as
// true.
constexpr char kDemoBench[] = "kelvraDemoBench";

// These short lookups keep the many control reads below brief. Their results are used directly, so
// each id must name a control of that type on the page.
QComboBox *combo(CVexloDlg &page, int id)
{
    return page.Item<QComboBox>(id);
}

QCheckBox *check(CVexloDlg &page, int id)
{
    return page.Item<QCheckBox>(id);
}

} // namespace

void RestoreBench(CVexloDlg &page)
{
    // A damaged bench is said once, when the window is up.
    if (const QString problem = TakeBenchSettingsProblem(); !problem.isEmpty())
        QTimer::singleShot(0, &page, [&page, problem] { OpenMessage(&page, problem); });
    QComboBox *port = combo(page, CVexloDlg::IDC_PORT);
    if (const QString kept = BenchValue(QStringLiteral("Bench/Port")).toString(); !kept.isEmpty()) {
        // A port that is gone (an adapter unplugged, a simulator's terminal)
        // would only fail at the start; the list's own choice stands then.
        const int item = port->findText(kept);
        if (item >= 0)
            port->setCurrentIndex(item);
        else if (QFileInfo::exists(kept) || IsNetworkLinkText(kept))
            port->setEditText(kept);
        // end(false) moves the cursor to the end without selecting, so the box shows the tail of a
        // long path.
        port->lineEdit()->end(false); // where paths differ
    }
    if (const QString baud = BenchValue(QStringLiteral("Bench/Baud")).toString(); !baud.isEmpty())
        combo(page, CVexloDlg::IDC_BAUD)->setEditText(baud);
    QComboBox *power = combo(page, CVexloDlg::IDC_POWER);
    // The -1 default makes a missing key fail the range check, so the supply combo keeps its
    // default; a stored index past the list is ignored the same way.
    const int supply = BenchValue(QStringLiteral("Bench/Power"), -1).toInt();
    if (supply >= 0 && supply < power->count())
        power->setCurrentIndex(supply);

    check(page, CVexloDlg::IDC_SHOW_BASE)->setChecked(BenchValue(QStringLiteral("Views/ShowBase"), true).toBool());
    check(page, CVexloDlg::IDC_SHOW_CURRENT)->setChecked(BenchValue(QStringLiteral("Views/ShowCurrent"), true).toBool());
    check(page, CVexloDlg::IDC_SPLIT)->setChecked(BenchValue(QStringLiteral("Views/Split"), false).toBool());
    // The handlers run after all three checks are set, so the views take on the restored states.
    page.OnShowBase();
    page.OnShowCurrent();
    page.OnSplitWaves();
    if (const QString journal = BenchValue(QStringLiteral("History/JournalMB")).toString(); !journal.isEmpty())
        page.SetJournalBudgetMB(journal);
    auto *views = page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB);
    // Index 0 is the default tab and needs no change; an index at or past the tab count is
    // ignored.
    if (const int view = BenchValue(QStringLiteral("Views/Tab"), 0).toInt(); view > 0 && view < views->GetItemCount()) {
        views->SetCurSel(view);
        page.OnInnerTabChanged(view);
    }
}

void MarkDemoBench(CVexloDlg &page)
{
    page.setProperty(kDemoBench, true);
}

void RememberBench(CVexloDlg &page)
{
    // Texts are trimmed so that spaces around a typed rate or port are not stored.
    QList<std::pair<QString, QVariant>> values = {
        {QStringLiteral("Bench/Baud"), combo(page, CVexloDlg::IDC_BAUD)->currentText().trimmed()},
        {QStringLiteral("Views/ShowBase"), check(page, CVexloDlg::IDC_SHOW_BASE)->isChecked()},
        {QStringLiteral("Views/ShowCurrent"), check(page, CVexloDlg::IDC_SHOW_CURRENT)->isChecked()},
        {QStringLiteral("Views/Split"), check(page, CVexloDlg::IDC_SPLIT)->isChecked()},
        {QStringLiteral("Views/Tab"), page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB)->GetCurSel()},
        {QStringLiteral("History/JournalMB"), page.journalBudgetMB()},
    };
    // Only the port and supply depend on the demo flag; every other key is written either way.
    if (!page.property(kDemoBench).toBool()) {
        values.append({QStringLiteral("Bench/Port"), combo(page, CVexloDlg::IDC_PORT)->currentText().trimmed()});
        values.append({QStringLiteral("Bench/Power"), combo(page, CVexloDlg::IDC_POWER)->currentIndex()});
    }
    SetBenchValues(values);
}
