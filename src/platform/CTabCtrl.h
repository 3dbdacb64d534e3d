#pragma once

#include <QWidget>

class QTabBar;

// A tab control in the Windows sense: a strip of items whose pages are ordinary
// children laid out by the owner in the client rectangle below the strip.
class CTabCtrl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kItemStripHeight = 20;

    explicit CTabCtrl(QWidget *parent = nullptr);

    int InsertItem(int index, const QString &text);
    int GetItemCount() const;
    int GetCurSel() const;
    // Selects an item without announcing it, as the platform does.
    void SetCurSel(int index);
    // The client rectangle with its top moved down past the item strip.
    QRect PageRect() const;
    QTabBar *tabBar() const { return m_bar; }

signals:
    // The user selected another item.
    void selectionChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QTabBar *m_bar;
};
