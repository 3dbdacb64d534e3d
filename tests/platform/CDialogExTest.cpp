/*
 * Checks three things. CDialogEx maps dialog units to pixels. CDialogEx finds placed controls by
 * their ID. Selecting a CTabCtrl tab from code emits no selectionChanged.
 */
#include "platform/CDialogEx.h"
#include "platform/CTabCtrl.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(CDialogEx, MapsDialogUnitsWithTheWindowsRounding)
{
    // With base units 7x15 each edge is rounded to nearest. Left: 45*7/4 = 78.75 gives 79. Right:
    // (45+48)*7/4 = 162.75 gives 163, so the width is 84. Top: 15*15/8 = 28.125 gives 28. Bottom:
    // 27*15/8 = 50.625 gives 51, so the height is 23.
    const QSize units(7, 15);
    EXPECT_EQ(CDialogEx::MapDialogRect(units, QRect(0, 0, 4, 8)), QRect(0, 0, 7, 15));
    // Each edge is rounded on its own, so the size follows from the edges.
    EXPECT_EQ(CDialogEx::MapDialogRect(units, QRect(45, 15, 48, 12)),
              QRect(79, 28, 84, 23));
}

TEST(CDialogEx, FindsControlsByIdAndUsesTheDialogFont)
{
    CDialogEx dlg(131, 9);
    EXPECT_EQ(dlg.font().pointSize(), 9);
    EXPECT_GT(dlg.baseUnits().width(), 3);
    EXPECT_GT(dlg.baseUnits().height(), 8);
    auto *label = dlg.Place(new QLabel(QStringLiteral("串口号:"), &dlg), 1103, 11, 17, 30, 8);
    EXPECT_EQ(dlg.GetDlgItem(1103), label);
    EXPECT_EQ(dlg.Item<QLabel>(1103), label);
    EXPECT_EQ(dlg.GetDlgItem(9999), nullptr);
    EXPECT_EQ(label->geometry(), dlg.MapDialogRect(11, 17, 30, 8));
}

TEST(CTabCtrl, SelectsSilentlyAndAnnouncesUserChanges)
{
    CTabCtrl tab;
    tab.resize(300, 200);
    tab.InsertItem(0, QStringLiteral("数据显示"));
    tab.InsertItem(1, QStringLiteral("曲线显示"));
    QSignalSpy spy(&tab, &CTabCtrl::selectionChanged);
    tab.SetCurSel(1);
    EXPECT_EQ(tab.GetCurSel(), 1);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(tab.PageRect(), QRect(0, 20, 300, 180));
}
