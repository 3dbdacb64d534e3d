#pragma once

// The whole program in a live run as a user meets it: the main window
// (offscreen) on the debugging page, against the device simulator program at
// 2,000,000 baud with noise 25 and key presses.

#include "debugpage/CVexloDlg.h"
#include "app/CKelvraDlg.h"
#include "platform/CTabCtrl.h"
#include "views/CWaveDlg.h"
#include "views/FrameHistory.h"
#include "support/SimulatorPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <ctime>
#include <functional>
#include <unistd.h>

namespace livebench {

enum class Shown { Waveforms, Table, Paused, Minimised };

inline double ProcessCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// User and system time of another process, from /proc.
inline double ChildCpu(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the file; the list starts at field 3.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Looks every `pollMs`: the look runs on the window's thread, so a short
// poll would count its own wake-ups in the program's CPU (50 a second cost
// about 0.3 % of a core on the test machine).
inline void WaitFor(const std::function<bool()> &done, int timeoutMs, int pollMs = 20)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(pollMs);
    if (!done())
        loop.exec();
}

// The simulator program and the main window in a live run on the debugging page.
class LiveRunOnSimulator
{
public:
    // `prepare` runs before the run starts (the window shown, the page chosen).
    bool Start(int channels, Shown shown, const std::function<void(CKelvraDlg &)> &prepare = {})
    {
        QStringList args{QStringLiteral("--channels"), QString(), QStringLiteral("--base"),
                         QStringLiteral("1200,1400,1600,1800"), QStringLiteral("--noise"), QStringLiteral("25"),
                         QStringLiteral("--baud"), QStringLiteral("2000000")};
        QStringList list;
        for (int c = 0; c < channels; ++c) {
            list << QString::number(c);
            args << QStringLiteral("--press") << QStringLiteral("%1:%2:0.2:300").arg(c).arg(1.0 + 0.25 * c);
        }
        args[1] = list.join(u',');
        m_sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvra-sim"), args);
        if (!m_sim.waitForReadyRead(10000))
            return false;
        const QString port = QString::fromLocal8Bit(m_sim.readLine()).trimmed();

        m_window.show();
        m_window.tabControl()->SetCurSel(1);
        m_window.OnTabSelChange(1);
        CVexloDlg &page = *m_window.debugPage();
        if (prepare)
            prepare(m_window);
        AimPageAt(page, port);
        page.Item<QComboBox>(CVexloDlg::IDC_BAUD)->setCurrentIndex(9);
        if (!StartDebugging(page, 30000))
            return false;
        if (shown == Shown::Waveforms) {
            page.findChild<CTabCtrl *>()->SetCurSel(1);
            page.OnInnerTabChanged(1);
        }
        if (shown == Shown::Paused)
            page.Item<QPushButton>(CVexloDlg::IDC_PAUSE)->click();
        if (shown == Shown::Minimised)
            m_window.showMinimized();
        return true;
    }

    // Frames decoded so far; waits until at least `frames` (false on time-out).
    uint32_t Frames() const { return m_window.debugPage()->sampleSet().sampleCounter; }
    bool WaitForFrames(uint32_t frames)
    {
        // The measured span ends up to 100 ms past the frame asked for; its CPU
        // and wall time are read at the same moment.
        WaitFor([&] { return Frames() >= frames; }, 300000, 100);
        return Frames() >= frames;
    }
    double SimulatorCpu() const { return ChildCpu(m_sim.processId()); }
    const FrameHistory &History() const { return *m_window.debugPage()->waveView()->Frames(); }
    CKelvraDlg &Window() { return m_window; }

    ~LiveRunOnSimulator()
    {
        CVexloDlg &page = *m_window.debugPage();
        if (page.runActive()) {
            QSignalSpy ended(&page, &CVexloDlg::runFinished);
            page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
            ended.wait(10000);
        }
        page.OnMainWindowClosing();
        m_sim.terminate();
        m_sim.waitForFinished(5000);
    }

private:
    QProcess m_sim;
    CKelvraDlg m_window;
};

} // namespace livebench
