/*
 * Wraps a QTabBar that covers only a fixed strip at the top of the widget, while the owner lays
 * out the pages in PageRect below it. Inserting and selecting items from code blocks the bar's
 * signals, so selectionChanged is forwarded only for selections the user makes.
 */
#include "CTabCtrl.h"

#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTabBar>

CTabCtrl::CTabCtrl(QWidget *parent) : QWidget(parent), m_bar(new QTabBar(this))
{
    m_bar->setExpanding(false);
    // The item strip is 20 pixels high, as the pages below it assume.
    m_bar->setStyleSheet(QStringLiteral(
        "QTabBar::tab { height: 16px; padding: 0px 10px; margin-top: 2px; margin-right: 1px;"
        " border: 1px solid #9a9a9a; border-bottom: none; background: #e2e2e2; }"
        "QTabBar::tab:selected { margin-top: 0px; height: 18px; background: #fbfbfb; }"));
    m_bar->setDrawBase(true);
    m_bar->setGeometry(0, 0, width(), kItemStripHeight);
    connect(m_bar, &QTabBar::currentChanged, this, &CTabCtrl::selectionChanged);
}

int CTabCtrl::InsertItem(int index, const QString &text)
{
    // Blocked because inserting the first item makes it current, and that change would otherwise
    // be announced as a user selection.
    const QSignalBlocker blocker(m_bar);
    return m_bar->insertTab(index, text);
}

int CTabCtrl::GetItemCount() const
{
    return m_bar->count();
}

int CTabCtrl::GetCurSel() const
{
    return m_bar->currentIndex();
}

void CTabCtrl::SetCurSel(int index)
{
    const QSignalBlocker blocker(m_bar);
    m_bar->setCurrentIndex(index);
}

QRect CTabCtrl::PageRect() const
{
    QRect r = rect();
    r.setTop(r.top() + kItemStripHeight);
    return r;
}

void CTabCtrl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the width follows the control; the strip keeps kItemStripHeight, so it and PageRect
    // never overlap.
    m_bar->setGeometry(0, 0, event->size().width(), kItemStripHeight);
}
