// The main window on a real X server, for test_window_fit: shows the window on
// the "测试" page and, for each line read from standard input, prints where the
// window and the status line are, in the screen's pixels. A line "shot <file>"
// saves the whole screen as a PNG first (the README's picture).

#include "app/CKelvraDlg.h"
#include "debugpage/CVexloDlg.h"
#include "platform/CTabCtrl.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QStatusBar>

#include <cstdio>
#include <unistd.h>

namespace {

QString Rect(const QRect &r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A widget's rectangle on the screen, in device pixels.
QRect OnScreen(const QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint corner = widget->mapToGlobal(QPoint(0, 0));
    return QRect(qRound(corner.x() * ratio), qRound(corner.y() * ratio), qRound(widget->width() * ratio),
                 qRound(widget->height() * ratio));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    CKelvraDlg window;
    window.show();
    window.tabControl()->SetCurSel(1);
    window.OnTabSelChange(1);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        const QString request = QString::fromUtf8(buffer, got).trimmed();
        if (request.startsWith(QLatin1String("shot ")))
            window.screen()->grabWindow(0).save(request.mid(5));
        const QLabel *status = window.debugPage()->statusLine();
        const QString line = QStringLiteral("wid=%1 window=%2 status=%3 shown=%4 scrolled=%5\n")
                                 .arg(QString::number(window.winId()), Rect(OnScreen(&window)), Rect(OnScreen(status)))
                                 .arg(status->isVisible() ? 1 : 0)
                                 .arg(window.debugScroll()->isAncestorOf(status) ? 1 : 0);
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
    });
    return app.exec();
}
