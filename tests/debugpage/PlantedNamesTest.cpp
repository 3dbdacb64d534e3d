// File and port names hold whatever the user gave them, markup included. A
// name such as "<img src=zero>" planted in every place that shows one is shown
// as written, and nothing it names is opened: laid out as rich text, a tooltip
// would load "zero" (a link to /dev/zero read the program to death).

#include "support/SimulatorPage.h"
#include "DeviceSimulator.h"
#include "acquisition/RunJournalFolder.h"
#include "app/CKelvraDlg.h"
#include "debugpage/CVexloDlg.h"
#include "platform/CTabCtrl.h"
#include "support/FolderWatch.h"
#include "platform/MessageBox.h"
#include "platform/UserFileMessage.h"
#include "platform/UserFolders.h"
#include "support/TestSupport.h"
#include "views/CDataDlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

#include <sys/inotify.h>

namespace {

constexpr int kWaitMs = 20000;
const QString kName = QStringLiteral("<img src=zero>&amp;<b>x");

// What the tooltip of `w` shows when the mouse rests on it, as the user reads it.
QString HoverText(QWidget *w)
{
    QHelpEvent help(QEvent::ToolTip, w->rect().center(), w->mapToGlobal(w->rect().center()));
    QApplication::sendEvent(w, &help);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    return shown.toPlainText();
}

} // namespace

TEST(PlantedNames, EveryPlaceThatShowsAFileOrPortNameShowsItAsWritten)
{
    QTemporaryDir data, config, files, cwd;
    SetUserFoldersForTesting(data.path(), config.path());
    // What the planted name points at: a file in the working folder, watched.
    WriteFile(cwd, "zero", QByteArray(4096, '\0'));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    FolderWatch watch(cwd.path(), IN_OPEN | IN_ACCESS);
    ASSERT_TRUE(watch.ok());
    QStringList messages;
    SetMessageHandlerForTesting([&](const QString &text) { messages << text; });

    CKelvraDlg window;
    window.show();
    window.tabControl()->SetCurSel(1);
    window.OnTabSelChange(1);
    CVexloDlg &page = *window.debugPage();
    QLabel *status = page.statusLine();
    auto expectShownAsWritten = [&](const char *place, const QString &mustHold) {
        SCOPED_TRACE(place);
        page.RefreshStatusLine();
        EXPECT_TRUE(status->text().contains(mustHold)) << status->text().toStdString();
        EXPECT_EQ(status->textFormat(), Qt::PlainText);
        EXPECT_EQ(HoverText(status).toStdString(), status->text().toStdString());
        EXPECT_EQ(watch.Names(), QStringList()) << "the planted name's target was opened";
    };

    // The port: a link named with markup to the simulator's terminal; the recording file likewise.
    SimulatorConfig sc;
    sc.slotTable = {3, 8};
    DeviceSimulator sim(sc);
    ASSERT_TRUE(sim.Open());
    const QString port = files.filePath(kName);
    ASSERT_TRUE(QFile::link(QString::fromStdString(sim.PortPath()), port));
    sim.Start();
    page.setDataFilePath(files.filePath(kName + ".csv"));
    AimPageAtSimulator(page, sim);
    page.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText(port);
    QSignalSpy started(&page, &CVexloDlg::startFinished);
    QTest::mouseClick(page.Item<QPushButton>(CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    ASSERT_TRUE(started.count() == 1 || started.wait(kWaitMs));
    ASSERT_TRUE(started.first().at(0).toBool()) << status->text().toStdString() << messages.join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.dataView()->RowCount() >= 20; }, kWaitMs));
    expectShownAsWritten("the recording file in a live run", kName + ".csv");

    sim.ClosePort();
    ASSERT_TRUE(QFile::remove(port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.liveRun().IsPortOpen(); }, kWaitMs));
    expectShownAsWritten("the port, gone", port);
    QSignalSpy finished(&page, &CVexloDlg::runFinished);
    QTest::mouseClick(page.Item<QPushButton>(CVexloDlg::IDC_START_STOP), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(kWaitMs));

    // The run's item in "最近的运行" shows the port as written ("&" is no mnemonic there).
    window.FillRecentRunsMenu();
    QAction *item = window.recentRunsMenu()->actions().at(0);
    QString caption = item->text();
    caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
    EXPECT_TRUE(caption.contains(port)) << item->text().toStdString();
    EXPECT_FALSE(item->text().remove(QStringLiteral("&&")).contains(u'&')) << "no single & left to underline";

    // A run's file named with markup, reopened: the name on the status line.
    const QString journal = item->data().toString();
    const QString planted = QFileInfo(journal).absolutePath() + u'/' + kName + ".kelvra-run";
    ASSERT_TRUE(QFile::rename(journal, planted));
    QFile::resize(planted, 40); // inside the header: no journal any more
    QSignalSpy replayed(&page, &CVexloDlg::replayFinished);
    page.OnOpenRecentRun(planted);
    ASSERT_TRUE(replayed.count() == 1 || replayed.wait(kWaitMs));
    EXPECT_TRUE(status->text().contains(kName)) << status->text().toStdString();
    EXPECT_EQ(HoverText(status).toStdString(), status->text().toStdString());
    EXPECT_EQ(watch.Names(), QStringList());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kName)) << messages[0].toStdString();

    // Message boxes, which name files in most of what they say.
    std::unique_ptr<QMessageBox> box(MakeMessageBox(&page, FileNotReadText(files.filePath(kName + ".csv"), "x"), false));
    box->show();
    QLabel *label = nullptr;
    for (QLabel *l : box->findChildren<QLabel *>())
        if (l->text().contains(kName))
            label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(watch.Names(), QStringList());

    SetMessageHandlerForTesting({});
    SetUserFoldersForTesting(QString(), QString());
    QDir::setCurrent(before);
}
