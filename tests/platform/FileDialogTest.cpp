// The save dialog with a default suffix, as Qt's own dialog runs it offscreen.

#include "platform/FileDialog.h"
#include "support/TestSupport.h"
#include "views/OnNextModal.h"

#include <QFileDialog>
#include <QStandardPaths>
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

// A fresh user's first dialog of a kind starts in the documents folder the
// system names (or home when there is none), never in the working directory.
TEST(FileDialog, AFirstDialogStartsInTheUsersDocumentsFolder)
{
    struct Case {
        const char *userDirs; // contents of user-dirs.dirs, or null for none
        const char *documents; // folder to create under home, or null
        const char *expected; // folder expected, relative to home
    };
    const Case cases[] = {
        {nullptr, "Documents", "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n", "文档", "文档"},
        {nullptr, nullptr, ""},
    };
    // Test mode hides the user's folder names, which are what is tested here.
    QStandardPaths::setTestModeEnabled(false);
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    int n = 0;
    for (const Case &c : cases) {
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        if (c.userDirs) {
            const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            QDir().mkpath(config);
            QFile file(config + "/user-dirs.dirs");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.userDirs);
        }
        if (c.documents)
            QDir(home.path()).mkpath(QString::fromUtf8(c.documents));
        QString initial;
        SetFileDialogHandlerForTesting([&](const FileDialogRequest &request) {
            initial = request.initialName;
            return QString();
        });
        // A kind of file no other case has used, so no folder is remembered.
        const QString kind = QStringLiteral("Case%1 Files(*.case%1)|*.case%1||").arg(n++);
        GetSaveFileName(nullptr, "run.csv", kind, "csv");
        const QString folder = c.expected[0] ? home.path() + '/' + QString::fromUtf8(c.expected) : home.path();
        EXPECT_EQ(QDir::cleanPath(initial).toStdString(), (folder + "/run.csv").toStdString())
            << (c.documents ? c.documents : "no documents folder");
        SetFileDialogHandlerForTesting({});
    }
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QStandardPaths::setTestModeEnabled(true);
}
