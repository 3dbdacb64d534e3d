/*
 * Builds a scratch program folder per test so the configuration page reads only the chip
 * definitions (.cfg files under Data) and headers the test writes itself. SetUp points the program
 * and user folders at temporary directories and empties the shared chip table and imported path.
 * It also routes yes/no questions into m_questions, answering them from m_questionAnswers.
 * TearDown destroys the page and then undoes each of these steps. Tests write files with addChip
 * and addHeader first, then call open(), then drive the page with selectChip and read its messages
 * with takeMessages.
 */
#pragma once

// The configuration page on a scratch program folder: chip definitions and
// headers written per test, messages collected instead of shown.
#include "chipconfig/CTouchKeyToolDlg.h"
#include "chipconfig/ChipTable.h"
#include "chipconfig/ImportedConfigPath.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/UserFolders.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <memory>

using Page = CTouchKeyToolDlg;

// Builds the [General] section with the four Have flags as given and a fixed threshold range of
// 0..255, followed by any sections passed in more. For example, chipCfg(1, 1, 1, 0) gives HaveC=1,
// HaveMulLib=1, HaveM0=1, HaveM1=0.
inline QByteArray chipCfg(int haveC, int mulLib = 0, int m0 = 0, int m1 = 0, const QByteArray &more = {})
{
    return QStringLiteral("[General]\nHaveC=%1\nHaveMulLib=%2\nHaveM0=%3\nHaveM1=%4\n"
                          "Threshold_Min=0\nThreshold_Max=255\n")
               .arg(haveC).arg(mulLib).arg(m0).arg(m1).toLatin1()
           + more;
}

// A header offering channels 0 .. channels-1, enabled by the mask, threshold 0 = mark.
inline QByteArray headerText(int channels, uint32_t enabledMask, int mark, const QByteArray &more = {})
{
    QByteArray text = "/* test header */\n";
    // Channel n gets bit n of the mask as its EnTk value, and a threshold of mark for channel 0 or
    // 30 + n otherwise. headerText(2, 0b1, 50) defines EnTk0 1 with threshold 50 and EnTk1 0 with
    // threshold 31.
    for (int n = 0; n < channels; ++n) {
        text += QStringLiteral("#define EnTk%1 %2\n#define TKLib_TK%1_F_THRESHOLD %3\n")
                    .arg(n).arg((enabledMask >> n) & 1).arg(n == 0 ? mark : 30 + n).toLatin1();
    }
    return text + more;
}

class ConfigPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(m_dir->filePath("Data"));
        SetProgramFolderForTesting(m_dir->path());
        // No user's copy of "LastSelChip.TXT" from an earlier test comes first.
        m_user = std::make_unique<QTemporaryDir>();
        SetUserFoldersForTesting(m_user->filePath("data"), m_user->filePath("config"));
        // The chip table and imported path are process-wide, so each test starts from empty and
        // TearDown empties them again.
        ChipTable::instance().clear();
        ImportedConfigPath().clear();
        // Questions are kept and answered from a queue, "是" when it is empty.
        SetQuestionHandlerForTesting([this](const QString &text) {
            m_questions << text;
            return m_questionAnswers.isEmpty() ? true : m_questionAnswers.takeFirst();
        });
    }
    void TearDown() override
    {
        SetQuestionHandlerForTesting({});
        // The page is destroyed first, while the program and user folders still point at this
        // test's scratch directories.
        m_page.reset();
        SetProgramFolderForTesting(QString());
        SetUserFoldersForTesting(QString(), QString());
        ChipTable::instance().clear();
        ImportedConfigPath().clear();
    }

    void addChip(const QString &name, const QByteArray &cfg) { WriteFile(*m_dir, "Data/" + name + ".cfg", cfg); }
    void addHeader(const QString &fileName, const QByteArray &text) { WriteFile(*m_dir, "Data/" + fileName, text); }
    QString lastSelChipPath() const { return m_dir->filePath(Page::kLastSelChipFileName); }

    // Call only after the test's files are written: definitions are read here, once, before the
    // page is built.
    Page &open()
    {
        LoadChipDefinitions();
        m_page = std::make_unique<Page>();
        m_page->show();
        return *m_page;
    }

    // The messages the page has shown since the last call, closing them.
    QStringList takeMessages()
    {
        QStringList texts;
        // Only visible boxes count, so boxes closed by an earlier call are skipped. Each box must
        // carry the page's fixed title and a single OK button.
        for (QMessageBox *box : m_page->findChildren<QMessageBox *>()) {
            if (!box->isVisible())
                continue;
            EXPECT_EQ(box->windowTitle(), "Kelvra");
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            texts << box->text();
            box->close();
        }
        // Runs pending deferred deletions so any box scheduled for deletion is gone before the
        // next call searches the children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return texts;
    }

    void selectChip(const QString &name)
    {
        QComboBox *list = m_page->ChipList();
        const int index = list->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        list->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user picks.
        // Emitting it runs the page's chip-change handling as a real pick would.
        emit list->activated(index);
    }

    // The chip table entry for the page's selected chip, reflecting whatever the handlers have
    // stored into it.
    ChipDefinition record() const { return ChipTable::instance().lookup(m_page->SelectedChipName()); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_user;
    std::unique_ptr<Page> m_page;
    QStringList m_questions;
    QList<bool> m_questionAnswers;
};
