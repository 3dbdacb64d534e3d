/*
 * Checks that once InstallQtTranslations has run, Qt's own standard buttons read in Chinese: those
 * of a message box, a button box and Qt's non-native file dialog.
 */
#include "app/InstallQtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(QtTranslations, StandardButtonsReadChinese)
{
    // The test stops here if the translations cannot be installed, since every text check below
    // depends on them.
    ASSERT_TRUE(InstallQtTranslations(*qApp));
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("kelvra"), QStringLiteral("x"), QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), "确定");

    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "取消");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), "保存");

    // Qt's own file dialog (the one used where the system offers none).
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The button box is looked up among the dialog's children, after the dialog has been set to
    // use Qt's own widgets.
    auto *box2 = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(box2, nullptr);
    EXPECT_EQ(box2->button(QDialogButtonBox::Cancel)->text(), "取消");
}
