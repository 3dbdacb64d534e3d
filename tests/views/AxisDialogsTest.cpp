/*
 * Tests the two axis-range dialogs: their ids, titles, dialog-unit sizes and buttons, and how the
 * text in their edits becomes integer bounds. Each test registers an OnNextModal callback before
 * calling exec(). The callback runs while the dialog is modal, fills the edits, then clicks or
 * accepts. A nested OnNextModal for QMessageBox answers the warning that accept() raises when an
 * edit holds no number; the dialog then stays open with that edit focused.
 */
#include "OnNextModal.h"
#include "views/CSetMinMaxDlg.h"
#include "views/CSetMinMaxSplitDlg.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(CSetMinMaxDlg, ControlsAndValues)
{
    CSetMinMaxDlg dlg;
    EXPECT_EQ(dlg.dialogId(), 134);
    EXPECT_EQ(dlg.windowTitle(), "设置坐标轴");
    EXPECT_EQ(dlg.size(), dlg.MapDialogRect(0, 0, 211, 92).size());
    EXPECT_EQ(dlg.Item<QPushButton>(1)->text(), "确定");
    EXPECT_TRUE(dlg.Item<QPushButton>(1)->isDefault());
    EXPECT_EQ(dlg.Item<QPushButton>(2)->text(), "取消");

    struct Case
    {
        const char *min, *max;
        int wantMin, wantMax;
    } cases[] = {{"-5", "5", -5, 5}, {"12a", " 30", 12, 30}, {"20", "10", 20, 10}};
    for (const Case &c : cases) {
        // Reset on every pass, so the check inside the callback sees "1" and shows the edit is
        // filled from m_min rather than left over from the last case.
        dlg.m_min = 1;
        dlg.m_max = 2;
        OnNextModal<CSetMinMaxDlg>([&c](CSetMinMaxDlg *box) {
            EXPECT_EQ(box->Item<QLineEdit>(1115)->text(), "1");
            box->Item<QLineEdit>(1115)->setText(QString::fromLatin1(c.min));
            box->Item<QLineEdit>(1116)->setText(QString::fromLatin1(c.max));
            box->Item<QPushButton>(1)->click();
        });
        ASSERT_EQ(dlg.exec(), QDialog::Accepted) << c.min;
        EXPECT_EQ(dlg.m_min, c.wantMin);
        EXPECT_EQ(dlg.m_max, c.wantMax);
    }
}

TEST(CSetMinMaxDlg, RefusesTextWithoutANumberAndKeepsTheValues)
{
    for (const char *bad : {"", "abc"}) {
        CSetMinMaxDlg dlg;
        dlg.m_min = 3;
        dlg.m_max = 4;
        QString message;
        bool focusOnMax = false;
        OnNextModal<CSetMinMaxDlg>([&](CSetMinMaxDlg *box) {
            box->Item<QLineEdit>(1115)->setText(QStringLiteral("8"));
            box->Item<QLineEdit>(1116)->setText(QString::fromLatin1(bad));
            // Registered before accept(), because the warning opens inside that call and would
            // otherwise block it.
            OnNextModal<QMessageBox>([&](QMessageBox *warning) {
                message = warning->text();
                warning->accept();
            });
            box->accept();
            // Still open, the offending edit has the focus.
            focusOnMax = box->focusWidget() == box->Item<QLineEdit>(1116);
            EXPECT_TRUE(box->isVisible());
            box->Item<QPushButton>(2)->click();
        });
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
        EXPECT_EQ(message, "请输入一个整数。");
        EXPECT_TRUE(focusOnMax) << bad;
        EXPECT_EQ(dlg.m_min, 3);
        EXPECT_EQ(dlg.m_max, 4);
    }
}

TEST(CSetMinMaxSplitDlg, ThreeRowsOfIntegers)
{
    CSetMinMaxSplitDlg dlg;
    EXPECT_EQ(dlg.dialogId(), 133);
    EXPECT_EQ(dlg.windowTitle(), "设置坐标轴");
    EXPECT_EQ(dlg.size(), dlg.MapDialogRect(0, 0, 316, 182).size());
    // Each row gets distinct values, so the edit checks below show which member each edit was
    // loaded from.
    for (int i = 0; i < 3; ++i) {
        dlg.m_min[i] = -i;
        dlg.m_max[i] = 100 + i;
    }
    QString message;
    OnNextModal<CSetMinMaxSplitDlg>([&](CSetMinMaxSplitDlg *box) {
        EXPECT_EQ(box->Item<QLineEdit>(1111)->text(), "-1");
        EXPECT_EQ(box->Item<QLineEdit>(1114)->text(), "102");
        box->Item<QLineEdit>(1113)->setText(QStringLiteral("x"));
        OnNextModal<QMessageBox>([&](QMessageBox *warning) {
            message = warning->text();
            warning->accept();
        });
        box->accept();
        EXPECT_EQ(box->focusWidget(), box->Item<QLineEdit>(1113));
        box->Item<QLineEdit>(1113)->setText(QStringLiteral("-50"));
        box->Item<QLineEdit>(1110)->setText(QStringLiteral("2000"));
        // This second accept succeeds; row 2's maximum was never edited and keeps 102.
        box->accept();
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(message, "请输入一个整数。");
    EXPECT_EQ(dlg.m_max[0], 2000);
    EXPECT_EQ(dlg.m_min[2], -50);
    EXPECT_EQ(dlg.m_max[2], 102);
}
