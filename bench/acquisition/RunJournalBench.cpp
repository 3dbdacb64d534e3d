// The journal of live runs.
//
// BM_ReaderThreadWithAndWithoutJournal: two live reader threads side by
// side for 6 s, each against its own simulator at 2,000,000 baud with 32
// channels, one without and one with the journal; each reader thread's own
// CPU time (read on that thread at every delivery and at the end) and the
// ratio with / without per frame.
//
// BM_JournalCostPerRead: the journal's own CPU time for one read of that
// stream, to set against the reader's CPU per read without it.
//
// BM_ReopenTenMinutesIntoBothViews: a journal of ten minutes at that rate
// (500,096 frames of 240 bytes, about 120 MB) reopened through the debugging
// page into both views, from the command to the replay's end;
// BM_ReopenTenMinutesParseOnly, its baseline: the same journal read and
// parsed without views.

#include "DeviceSimulator.h"
#include "FrameEncoder.h"
#include "debugpage/CVexloDlg.h"
#include "acquisition/FrameParser.h"
#include "device/LiveRun.h"
#include "acquisition/ReplayJournal.h"
#include "acquisition/RunJournal.h"
#include "acquisition/RunJournalReader.h"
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

// One live run against its own simulator; Start() and Finish() let two of
// them run side by side, so that both see the same load on the machine.
class Reader
{
public:
    explicit Reader(const RunJournalOptions &journal)
    {
        SimulatorConfig config;
        config.slotTable = kAllChannels;
        config.frameType = 3;
        config.baudRate = 2000000;
        config.noise = 25;
        m_simulator = std::make_unique<DeviceSimulator>(config);
        m_parser = std::make_unique<FrameParser>(*m_set, m_flags, m_sink);
        m_run.SetJournalOptions(journal);
    }
    bool Start()
    {
        if (!m_simulator->Open())
            return false;
        m_simulator->Start();
        return m_run.Start(QString::fromStdString(m_simulator->PortPath()), 2000000, m_simulator->FrameLength(),
                           *m_parser);
    }
    void RequestStop() { m_run.RequestStop(); }
    bool Ended() const { return m_sink.ended.load() && !m_run.IsActive(); }
    void StopSimulator() { m_simulator->Stop(); }
    double CpuSeconds() const { return m_sink.cpu.load(); }
    uint64_t Frames() const { return m_sink.frames.load(); }
    const RunJournal *Journal() const { return m_run.Journal(); }

private:
    std::unique_ptr<DeviceSimulator> m_simulator;
    std::unique_ptr<SampleSet> m_set = std::make_unique<SampleSet>();
    RunFlags m_flags;
    CpuNotingSink m_sink;
    std::unique_ptr<FrameParser> m_parser;
    LiveRun m_run;
};

// The reads a journal holds: its data records.
uint64_t DataRecords(const QString &path)
{
    RunJournalReader reader;
    if (!reader.Open(path))
        return 0;
    uint64_t reads = 0;
    for (RunJournalReader::Next next = reader.ReadNext(false);
         next != RunJournalReader::Next::Finished && next != RunJournalReader::Next::Damaged;
         next = reader.ReadNext(false))
        reads += next == RunJournalReader::Next::Data ? 1 : 0;
    return reads;
}

void BM_ReaderThreadWithAndWithoutJournal(benchmark::State &state)
{
    QTemporaryDir dir;
    RunJournalOptions with;
    with.folder = dir.path();
    with.budgetBytes = kDefaultJournalBudgetBytes;
    for (auto _ : state) {
        // Both readers at once, each with its own simulator, for 6 s.
        Reader without(RunJournalOptions{}), journal(with);
        if (!without.Start() || !journal.Start()) {
            state.SkipWithError("no simulator");
            return;
        }
        QTest::qWait(6000);
        without.RequestStop();
        journal.RequestStop();
        if (!QTest::qWaitFor([&] { return without.Ended() && journal.Ended(); }, 20000)) {
            state.SkipWithError("the readers did not end");
            return;
        }
        without.StopSimulator();
        journal.StopSimulator();
        // Per frame, since the two runs need not take in exactly as many.
        const double a = without.CpuSeconds() / double(std::max<uint64_t>(without.Frames(), 1));
        const double b = journal.CpuSeconds() / double(std::max<uint64_t>(journal.Frames(), 1));
        const uint64_t reads = DataRecords(journal.Journal()->Path());
        state.counters["cpu_ms_without"] = without.CpuSeconds() * 1e3;
        state.counters["cpu_ms_with"] = journal.CpuSeconds() * 1e3;
        state.counters["frames_without"] = double(without.Frames());
        state.counters["frames_with"] = double(journal.Frames());
        state.counters["reads_with"] = double(reads);
        state.counters["cpu_us_per_read_without"] = without.CpuSeconds() * 1e6 / double(std::max<uint64_t>(reads, 1));
        state.counters["ratio_with_over_without"] = b / a;
    }
}
BENCHMARK(BM_ReaderThreadWithAndWithoutJournal)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond)
    ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });

// What the journal adds to one read of the live reader: the read's bytes
// appended and the once-a-second check, at the size a read has at 2,000,000
// baud and 32 channels (a 20 ms hand-over: about 17 frames of 240 bytes).
void BM_JournalCostPerRead(benchmark::State &state)
{
    QTemporaryDir dir;
    RunJournalOptions options;
    options.folder = dir.path();
    options.budgetBytes = kDefaultJournalBudgetBytes;
    RunJournal journal(options);
    journal.Open();
    std::vector<uint8_t> read(size_t(state.range(0)), 0x5A);
    uint64_t bytes = 0, reads = 0;
    const double cpuBefore = ThreadCpuSeconds();
    for (auto _ : state) {
        journal.Append(read.data(), int(read.size()));
        bytes += read.size();
        journal.Tick(bytes, ++reads);
    }
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    journal.Close(bytes, reads);
    state.counters["cpu_us_per_read"] = cpu * 1e6 / double(std::max<uint64_t>(reads, 1));
    state.SetBytesProcessed(int64_t(bytes));
    if (journal.CurrentState() == RunJournal::State::Stopped)
        state.SkipWithError(journal.StopReason().toStdString().c_str());
}
BENCHMARK(BM_JournalCostPerRead)
    ->Arg(4080)
    ->Unit(benchmark::kMicrosecond)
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

// Baseline for the reopening: the same journal read and parsed with the
// rules of a live run into a sink that keeps nothing (no views).
void BM_ReopenTenMinutesParseOnly(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = WriteTenMinutes(dir);
    uint64_t frames = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        RunJournalReader reader;
        if (!reader.Open(path)) {
            state.SkipWithError("cannot open the journal");
            return;
        }
        auto set = std::make_unique<SampleSet>();
        RunFlags flags;
        CpuNotingSink sink;
        FrameParser parser(*set, flags, sink);
        ReplayJournal(reader, parser);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        frames = sink.frames.load();
    }
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_ReopenTenMinutesParseOnly)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });

} // namespace
