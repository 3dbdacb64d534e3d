// The picture of "最近的运行" for the documentation; run by hand:
//   recent_runs_screenshot docs/recent-runs-menu.png
// Three journals of invented runs are written into a scratch data folder, the
// main window opens on "测试", and the file menu with its submenu is drawn
// over it where they open.

#include "acquisition/RunJournalFormat.h"
#include "app/CKelvraDlg.h"
#include "platform/CTabCtrl.h"
#include "platform/UserFolders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Appends the lowest `bytes` bytes of v, least significant first. For example, v = 0x0102 with
// bytes = 4 appends 02 01 00 00.
void PutLE(QByteArray &to, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.append(char((v >> (8 * i)) & 0xFFu));
}

// A journal holding only its header and its end entry: what the menu reads.
void WriteJournal(const QString &folder, const QDateTime &localStart, const QString &port, int baud,
                  uint64_t frames, int64_t ms)
{
    // The journal starts with its magic line, then key=value header lines ended by an empty line;
    // the binary end record follows.
    QByteArray bytes(RunJournalFormat::kMagicLine);
    // The start time is stored in UTC with milliseconds, although the file name below uses the
    // local time.
    bytes += "started=" + localStart.toUTC().toString(Qt::ISODateWithMs).toUtf8() + "\nport=" + port.toUtf8()
             + "\nbaud=" + QByteArray::number(baud) + "\npower=2\nversion=0.1\n\n";
    // The record header is 8 bytes: the End type byte, three zero bytes, and a 4-byte
    // little-endian length taken from kIndexPayloadBytes.
    QByteArray record;
    record.append(RunJournalFormat::End);
    record.append(3, '\0');
    PutLE(record, RunJournalFormat::kIndexPayloadBytes, 4);
    QByteArray payload;
    // The payload is three 8-byte little-endian values: frames times 240, the frame count, and the
    // run's length in ms.
    PutLE(payload, frames * 240, 8);
    PutLE(payload, frames, 8);
    PutLE(payload, uint64_t(ms), 8);
    // The CRC covers the 8-byte record header and continues over the payload. It is appended after
    // the header, so the file is header text, 12-byte record, payload.
    uint32_t crc = RunJournalFormat::Crc32(record.constData(), 8);
    crc = RunJournalFormat::Crc32(payload.constData(), size_t(payload.size()), crc);
    PutLE(record, crc, 4);
    // The name comes from the local start, e.g. 2026-12-16_09-12-05 plus the suffix. If the file
    // cannot be opened, nothing is written and no error is reported.
    QFile file(folder + u'/' + localStart.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + RunJournalFormat::kSuffix);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes + record + payload);
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen when QApplication is constructed, so the offscreen default must be
    // set before that; a platform already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: recent_runs_screenshot <picture.png>\n");
        return 2;
    }
    // The scratch folder is removed when `data` goes out of scope, so the journals exist only
    // while the picture is taken.
    QTemporaryDir data;
    SetUserFoldersForTesting(data.path(), data.filePath(QStringLiteral("config")));
    const QString runs = data.filePath(QStringLiteral("runs"));
    QDir().mkpath(runs);
    const QDate day(2026, 12, 16);
    WriteJournal(runs, QDateTime(day, QTime(9, 12, 5)), QStringLiteral("/dev/ttyUSB0"), 115200, 23811, 125400);
    WriteJournal(runs, QDateTime(day, QTime(11, 40, 51)), QStringLiteral("/dev/ttyUSB0"), 2000000, 498760, 599700);
    WriteJournal(runs, QDateTime(day, QTime(14, 3, 27)), QStringLiteral("/dev/ttyACM1"), 921600, 61044, 73300);

    // Tab 1 is set in the control and its handler is called directly; the 200 ms wait lets the
    // page lay out before the grab.
    CKelvraDlg window;
    window.show();
    window.tabControl()->SetCurSel(1);
    window.OnTabSelChange(1);
    QTest::qWait(200);

    QMenu *file = window.menuBar()->actions().first()->menu();
    // The menus are never opened, so their commands and the submenu's entries are filled by hand
    // before grabbing.
    window.UpdateFileCommands();
    window.FillRecentRunsMenu();
    // This is the bottom-left of the first menu bar item, shifted by the bar's position into
    // window coordinates, where the file menu would drop down.
    const QPoint fileAt = window.menuBar()->actionGeometry(window.menuBar()->actions().first()).bottomLeft()
                          + window.menuBar()->pos();
    // adjustSize sizes the unopened menus to their contents, so grab() returns the full menus.
    file->adjustSize();
    window.recentRunsMenu()->adjustSize();
    const QPixmap fileMenu = file->grab();
    const QRect item = file->actionGeometry(window.recentRunsMenu()->menuAction());
    // The file menu is grabbed again with the submenu's item highlighted, as it looks while the
    // submenu is open.
    file->setActiveAction(window.recentRunsMenu()->menuAction());
    const QPixmap fileMenuActive = file->grab();
    window.recentRunsMenu()->setActiveAction(window.recentRunsMenu()->actions().first());
    const QPixmap submenu = window.recentRunsMenu()->grab();
    (void)fileMenu;

    QPixmap picture = window.grab();
    // The submenu overlaps the file menu's right edge by 4 pixels and its top lines up with the
    // item that opens it.
    const QPoint subAt = fileAt + QPoint(fileMenuActive.width() - 4, item.top());
    // The canvas widens when the submenu runs past the window, plus an 8-pixel margin. For
    // example, subAt.x 500 with a 400-wide submenu gives 908 if the window is narrower.
    const int width = std::max(picture.width(), subAt.x() + submenu.width() + 8);
    QPixmap canvas(width, picture.height());
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawPixmap(0, 0, picture);
    painter.drawPixmap(fileAt, fileMenuActive);
    painter.drawPixmap(subAt, submenu);
    painter.end();
    // The height is cropped to 120 pixels below the submenu, but never beyond the window's height.
    const QRect crop(0, 0, width, std::min(picture.height(), subAt.y() + submenu.height() + 120));
    // Exits with 1 if the picture cannot be saved and with 2 on a wrong argument count, so a
    // script can tell the two apart.
    if (!canvas.copy(crop).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "recent_runs_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
