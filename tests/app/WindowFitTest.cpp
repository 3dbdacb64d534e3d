// The main window under a real X server with a window manager (Xvfb and
// openbox, started here): the whole frame, title bar included, lies within the
// screen's working area, and the status line is in sight without scrolling, at
// 1366 x 768 and at a 2x scale. Read from the X server itself: the frame
// extents the window manager sets and the window's place on the root window.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QThread>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace {

constexpr int kWaitMs = 15000;

QRect ParseRect(const QString &text)
{
    const QStringList parts = text.split(u',');
    return parts.size() == 4 ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()) : QRect();
}

// A program the test started; ended (and waited for) when the test ends.
struct Started
{
    QProcess process;
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

class XDisplay
{
public:
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    // Runs an X client to its end; its standard output.
    QString Query(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForStarted(5000) || !p.waitForFinished(5000))
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

struct Report
{
    QString wid;
    QRect window; // the client area, as Qt has it
    QRect status;
    bool shown = false;
    bool scrolled = true;
};

bool ParseReport(const QString &line, Report *report)
{
    static const QRegularExpression pattern(
        QStringLiteral("^wid=(\\d+) window=([-\\d,]+) status=([-\\d,]+) shown=(\\d) scrolled=(\\d)"));
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch())
        return false;
    report->wid = m.captured(1);
    report->window = ParseRect(m.captured(2));
    report->status = ParseRect(m.captured(3));
    report->shown = m.captured(4) == "1";
    report->scrolled = m.captured(5) == "1";
    return true;
}

// The numbers of an xprop CARDINAL property ("NAME(CARDINAL) = 1, 1, 20, 5").
QList<int> Cardinals(const QString &xprop)
{
    QList<int> values;
    const qsizetype eq = xprop.indexOf(u'=');
    if (eq < 0)
        return values;
    for (const QString &part : xprop.mid(eq + 1).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok)
            return {};
        values << v;
    }
    return values;
}

// The window's client area on the root window, from xwininfo.
QRect ClientOnRoot(const QString &xwininfo)
{
    auto number = [&](const char *label) {
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(label)));
        const QRegularExpressionMatch m = re.match(xwininfo);
        return m.hasMatch() ? m.captured(1).toInt() : -99999;
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

struct Screen
{
    const char *name;
    int width;
    int height;
    const char *scale;
};

void PrintTo(const Screen &screen, std::ostream *out)
{
    *out << screen.width << "x" << screen.height << " at scale " << screen.scale;
}

class WindowFit : public ::testing::TestWithParam<Screen>
{
};

} // namespace

TEST_P(WindowFit, TheWholeFrameAndTheStatusLineAreOnTheScreen)
{
    const Screen screen = GetParam();
    XDisplay x;

    // Missing programs fail the test: CI installs them from tools/debian-packages.txt.
    Started server;
    server.process.start(QStringLiteral("Xvfb"),
                         {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("%1x%2x24").arg(screen.width).arg(screen.height)});
    ASSERT_TRUE(server.process.waitForStarted(5000)) << "Xvfb could not be started (package xvfb)";
    QString display;
    QElapsedTimer clock;
    clock.start();
    while (display.isEmpty() && clock.elapsed() < kWaitMs && server.process.state() == QProcess::Running) {
        server.process.waitForReadyRead(200);
        display = QString::fromUtf8(server.process.readAllStandardOutput()).trimmed();
    }
    ASSERT_FALSE(display.isEmpty()) << "Xvfb named no display: " << server.process.readAllStandardError().toStdString();
    x.env.insert(QStringLiteral("DISPLAY"), u':' + display);

    Started manager;
    manager.process.setProcessEnvironment(x.env);
    manager.process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(manager.process.waitForStarted(5000)) << "openbox could not be started (package openbox)";
    clock.restart();
    while (!x.Query("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id") && clock.elapsed() < kWaitMs)
        QThread::msleep(50);
    ASSERT_TRUE(x.Query("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"))
        << "openbox did not take the screen (or xprop, package x11-utils, is missing)";

    Started probe;
    QProcessEnvironment env = x.env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(screen.scale));
    env.remove(QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"));
    probe.process.setProcessEnvironment(env);
    probe.process.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra_window_probe"), QStringList());
    ASSERT_TRUE(probe.process.waitForStarted(5000));

    // Asked until the window manager has framed the window and the window
    // has stopped moving: the same place from Qt and from the X server twice.
    Report report;
    QRect client;
    QList<int> extents;
    QList<int> workArea;
    QString previous;
    bool settled = false;
    clock.restart();
    while (!settled && clock.elapsed() < kWaitMs && probe.process.state() == QProcess::Running) {
        QThread::msleep(150);
        probe.process.write("report\n");
        if (!probe.process.waitForReadyRead(3000))
            continue;
        const QString line = QString::fromUtf8(probe.process.readLine());
        if (!ParseReport(line, &report))
            continue;
        client = ClientOnRoot(x.Query("xwininfo", {"-id", report.wid}));
        extents = Cardinals(x.Query("xprop", {"-id", report.wid, "_NET_FRAME_EXTENTS"}));
        workArea = Cardinals(x.Query("xprop", {"-root", "_NET_WORKAREA"}));
        const QString now = line + QStringLiteral("%1 %2 %3 %4").arg(client.x()).arg(client.y()).arg(client.width()).arg(client.height());
        settled = extents.size() == 4 && workArea.size() >= 4 && client == report.window && now == previous;
        previous = now;
    }
    ASSERT_TRUE(settled) << "the window was not framed and still within " << kWaitMs << " ms; last: "
                         << previous.toStdString() << " stderr: " << probe.process.readAllStandardError().toStdString();

    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    ASSERT_GT(extents[2], 0) << "openbox gives the window a title bar";
    const QRect frame = client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
    const QRect available(workArea[0], workArea[1], workArea[2], workArea[3]);
    const QRect whole(0, 0, screen.width, screen.height);
    EXPECT_TRUE(available.contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
        << " outside the working area " << available.width() << "x" << available.height();
    EXPECT_TRUE(report.shown);
    EXPECT_FALSE(report.scrolled) << "the status line is not inside a scrolled page";
    EXPECT_FALSE(report.status.isEmpty());
    EXPECT_TRUE(client.contains(report.status)) << "status line outside the window";
    EXPECT_TRUE(whole.contains(report.status)) << "status line outside the screen";
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFit,
                         ::testing::Values(Screen{"small", 1366, 768, "1"}, Screen{"double", 2732, 1536, "2"}),
                         [](const auto &info) { return std::string(info.param.name); });
