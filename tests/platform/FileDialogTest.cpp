// The save dialog with a default suffix, as Qt's own dialog runs it offscreen.

#include "platform/FileDialog.h"
#include "support/TestSupport.h"
#include "views/OnNextModal.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(FileDialog, ABareNameGetsTheDefaultSuffixBeforeTheReplaceQuestion)
{
    QTemporaryDir dir;
    const QString existing = WriteFile(dir, "run.csv", "kept until the user agrees");
    bool asked = false;
    OnNextModal<QFileDialog>([](QFileDialog *dialog) { static_cast<QDialog *>(dialog)->accept(); });
    OnNextModal<QMessageBox>([&](QMessageBox *box) {
        asked = true;
        box->button(QMessageBox::Yes)->click();
    });
    const QString chosen = GetSaveFileName(nullptr, dir.filePath("run"), "CSV Files(*.csv)|*.csv||", "csv");
    EXPECT_TRUE(asked) << "the question names run.csv, the file that will be replaced";
    EXPECT_EQ(chosen, existing);
}
