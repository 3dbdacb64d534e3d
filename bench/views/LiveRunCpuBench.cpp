#include "ProcessMemory.h"
#include "acquisition/CVexloDlg.h"
#include "app/CKelvraDlg.h"
#include "platform/CTabCtrl.h"
#include "views/CWaveDlg.h"
#include "views/FrameHistory.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <unistd.h>
#include <vector>

// The whole program in a live run as a user meets it: the main window at its
// own size (offscreen) on the debugging page, against the device simulator
// program at 2,000,000 baud with 32 channels, noise 25 and key presses. Each
// case runs three times for a fixed number of frames and reports the program's
// CPU time per frame (median, minimum, maximum) beside the simulator's own CPU
// time per frame in the same runs, the baseline.
namespace {

constexpr uint32_t kWarmUpFrames = 3000;
constexpr uint32_t kFrames = 15000;

enum class Shown { Waveforms, Table, Paused, Minimised };

double ProcessCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// User and system time of another process, from /proc.
double ChildCpu(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the file; the list starts at field 3.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

void WaitFor(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(20);
    if (!done())
        loop.exec();
}

// The simulator program and the main window in a live run on the debugging page.
class LiveRunOnSimulator
{
public:
    bool Start(int channels, Shown shown)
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
        page.Item<QComboBox>(CVexloDlg::IDC_PORT)->setEditText(port);
        page.Item<QComboBox>(CVexloDlg::IDC_POWER)->setCurrentIndex(2);
        page.Item<QComboBox>(CVexloDlg::IDC_BAUD)->setCurrentIndex(9);
        QSignalSpy started(&page, &CVexloDlg::startFinished);
        page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
        if (!started.wait(30000) || !started.first().at(0).toBool())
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
        WaitFor([&] { return Frames() >= frames; }, 300000);
        return Frames() >= frames;
    }
    double SimulatorCpu() const { return ChildCpu(m_sim.processId()); }
    const FrameHistory &History() const { return *m_window.debugPage()->waveView()->Frames(); }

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

struct RunCost
{
    double programPerFrame = 0, simulatorPerFrame = 0;
    bool ok = false;
};

RunCost MeasureOnce(Shown shown)
{
    RunCost cost;
    LiveRunOnSimulator run;
    if (!run.Start(32, shown) || !run.WaitForFrames(kWarmUpFrames))
        return cost;
    const uint32_t first = run.Frames();
    const double program0 = ProcessCpu(), sim0 = run.SimulatorCpu();
    if (!run.WaitForFrames(first + kFrames))
        return cost;
    const double program1 = ProcessCpu(), sim1 = run.SimulatorCpu();
    const uint32_t done = run.Frames() - first;
    cost.programPerFrame = (program1 - program0) / done;
    cost.simulatorPerFrame = (sim1 - sim0) / done;
    cost.ok = true;
    return cost;
}

void BM_LiveRunCpu(benchmark::State &state)
{
    const Shown shown = Shown(state.range(0));
    std::vector<double> program, simulator;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            const RunCost c = MeasureOnce(shown);
            if (!c.ok) {
                state.SkipWithError("the live run did not deliver its frames");
                return;
            }
            program.push_back(c.programPerFrame * 1e6);
            simulator.push_back(c.simulatorPerFrame * 1e6);
        }
        state.SetIterationTime(1);
    }
    std::sort(program.begin(), program.end());
    std::sort(simulator.begin(), simulator.end());
    state.counters["us_per_frame_median"] = program[1];
    state.counters["us_per_frame_min"] = program[0];
    state.counters["us_per_frame_max"] = program[2];
    state.counters["sim_us_per_frame_median"] = simulator[1];
    state.counters["ratio_to_sim"] = simulator[1] > 0 ? program[1] / simulator[1] : 0;
}

} // namespace

// 0 waveforms shown, 1 table shown, 2 display paused, 3 window minimised.
BENCHMARK(BM_LiveRunCpu)->DenseRange(0, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Resident memory growth per frame in a live run with the table shown, after
// the first blocks of the history are in place, and what the history holds per
// frame. Run each channel count in a process of its own: memory that an earlier
// run freed is reused without growing the resident size.
void BM_LiveRunMemory(benchmark::State &state)
{
    const int channels = int(state.range(0));
    const uint32_t warmUp = 5 * 4096, frames = channels > 8 ? 60000 : 150000;
    for (auto _ : state) {
        LiveRunOnSimulator run;
        if (!run.Start(channels, Shown::Table) || !run.WaitForFrames(warmUp)) {
            state.SkipWithError("the live run did not deliver its frames");
            return;
        }
        const uint32_t first = run.Frames();
        const uint64_t before = ResidentBytes();
        if (!run.WaitForFrames(first + frames)) {
            state.SkipWithError("the live run did not deliver its frames");
            return;
        }
        const double grown = double(ResidentBytes()) - double(before);
        state.counters["bytes_per_frame"] = grown / double(run.Frames() - first);
        const FrameHistory &history = run.History();
        state.counters["history_bytes_per_frame"] = double(history.bytes()) / double(history.end() - history.begin());
        state.SetIterationTime(1);
    }
}

BENCHMARK(BM_LiveRunMemory)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
