// The journal of live runs.
//
// BM_ReaderThreadWithAndWithoutJournal: the live reader thread against the
// simulator at 2,000,000 baud with 32 channels, once without and once with
// the journal, each for 4 s; the reader thread's own CPU time (read on that
// thread at every delivery and at the end) and the ratio with / without.
//
// BM_ReopenTenMinutesIntoBothViews: a journal of ten minutes at that rate
// (500,096 frames of 240 bytes, about 120 MB) reopened through the debugging
// page into both views, from the command to the replay's end.

#include "DeviceSimulator.h"
#include "FrameEncoder.h"
#include "acquisition/CVexloDlg.h"
#include "acquisition/FrameParser.h"
#include "acquisition/LiveRun.h"
#include "acquisition/RunJournal.h"
#include "views/CDataDlg.h"

#include <QEventLoop>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <atomic>
#include <random>
#include <time.h>

namespace {

const std::vector<uint8_t> kAllChannels{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Takes the frames as a page would (nothing kept) and notes the reader
// thread's CPU time at every call from it.
class CpuNotingSink : public SampleSink
{
public:
    void RebuildChannelPanel(const SampleSet &) override { Note(); }
    void RecordSampleSet(const SampleSet &set) override
    {
        frames += uint64_t(set.sampleCount);
        Note();
    }
    bool DisplayOn() const override { return true; }
    bool KeyTestRunning() const override { return false; }
    void DeliverToViews(const SampleSet &) override {}
    void DeliverToKeyTest(const SampleSet &) override {}
    void AcquisitionEnd() override
    {
        Note();
        ended = true;
    }
    void Note() { cpu.store(ThreadCpuSeconds()); }

    std::atomic<double> cpu{0};
    std::atomic<uint64_t> frames{0};
    std::atomic<bool> ended{false};
};

struct ReaderCost
{
    double cpuSeconds = 0;
    uint64_t frames = 0;
};

ReaderCost RunReader(const RunJournalOptions &journal, int seconds)
{
    SimulatorConfig config;
    config.slotTable = kAllChannels;
    config.frameType = 3;
    config.baudRate = 2000000;
    config.noise = 25;
    DeviceSimulator simulator(config);
    if (!simulator.Open())
        return {};
    simulator.Start();
    auto set = std::make_unique<SampleSet>();
    RunFlags flags;
    CpuNotingSink sink;
    FrameParser parser(*set, flags, sink);
    LiveRun run;
    run.SetJournalOptions(journal);
    run.Start(QString::fromStdString(simulator.PortPath()), 2000000, simulator.FrameLength(), parser);
    QTest::qWait(seconds * 1000);
    run.RequestStop();
    if (!QTest::qWaitFor([&] { return sink.ended.load() && !run.IsActive(); }, 20000))
        return {};
    simulator.Stop();
    return {sink.cpu.load(), sink.frames.load()};
}

void BM_ReaderThreadWithAndWithoutJournal(benchmark::State &state)
{
    QTemporaryDir dir;
    RunJournalOptions with;
    with.folder = dir.path();
    with.budgetBytes = kDefaultJournalBudgetBytes;
    for (auto _ : state) {
        const ReaderCost without = RunReader(RunJournalOptions(), 4);
        const ReaderCost journal = RunReader(with, 4);
        // Per frame, since the two runs need not take in exactly as many.
        const double a = without.cpuSeconds / double(std::max<uint64_t>(without.frames, 1));
        const double b = journal.cpuSeconds / double(std::max<uint64_t>(journal.frames, 1));
        state.counters["cpu_ms_without"] = without.cpuSeconds * 1e3;
        state.counters["cpu_ms_with"] = journal.cpuSeconds * 1e3;
        state.counters["frames_without"] = double(without.frames);
        state.counters["frames_with"] = double(journal.frames);
        state.counters["ratio_with_over_without"] = b / a;
    }
}
BENCHMARK(BM_ReaderThreadWithAndWithoutJournal)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond)
    ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });

constexpr int kFrames = 500096;

QString WriteTenMinutes(const QTemporaryDir &dir)
{
    RunJournalOptions options;
    options.folder = dir.path();
    options.budgetBytes = kDefaultJournalBudgetBytes;
    options.header.port = QStringLiteral("/dev/ttyUSB0");
    options.header.baudRate = 2000000;
    RunJournal journal(options);
    journal.Open();
    std::mt19937 random(9);
    std::normal_distribution<double> noise(0, 6);
    FrameSpec spec;
    spec.frameType = 3;
    spec.slotMask = 0xFFFFFFFFu;
    spec.slotTable = kAllChannels;
    spec.base.resize(32);
    spec.current.resize(32);
    spec.thresholds.assign(32, 60);
    std::vector<uint8_t> read;
    uint64_t frames = 0, bytes = 0;
    for (int f = 0; f < kFrames; ++f) {
        for (int c = 0; c < 32; ++c) {
            spec.base[c] = uint16_t(1800 + 37 * c);
            spec.current[c] = uint16_t(spec.base[c] + int(noise(random)) - ((f / 128 + c) % 50 < 3 ? 120 : 0));
        }
        const std::vector<uint8_t> frame = EncodeFrame(spec);
        read.insert(read.end(), frame.begin(), frame.end());
        ++frames;
        if (read.size() >= 33152 - 240) { // what one read of the live reader holds
            journal.Append(read.data(), int(read.size()));
            bytes += read.size();
            journal.Tick(bytes, frames);
            read.clear();
        }
    }
    journal.Append(read.data(), int(read.size()));
    journal.Close(bytes + read.size(), frames);
    return journal.Path();
}

void BM_ReopenTenMinutesIntoBothViews(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = WriteTenMinutes(dir);
    uint64_t frames = 0;
    for (auto _ : state) {
        CVexloDlg page;
        page.resize(1400, 800);
        page.show();
        QEventLoop loop;
        QObject::connect(&page, &CVexloDlg::replayFinished, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        page.OnOpenRecentRun(path);
        loop.exec();
        page.dataView()->RefreshNow();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        frames = page.replay().FramesDelivered();
        state.counters["table_rows"] = double(page.dataView()->RowCount());
    }
    state.counters["frames"] = double(frames);
    state.counters["journal_MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_ReopenTenMinutesIntoBothViews)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });

} // namespace
