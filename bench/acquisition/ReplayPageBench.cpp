// End to end: a ten-minute, 32-channel recording (500,096 frames, what the
// 2,000,000-baud link carries in about 602 s) replayed through the debugging
// page into both views, from the menu command to the replay's end. Reports the
// wall time and its ratio to the time the recording took.

#include "debugpage/CVexloDlg.h"
#include "acquisition/DataFileWriter.h"
#include "platform/FileDialog.h"
#include "views/CDataDlg.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// Writes a ten-minute, 32-channel recording with DataFileWriter, then times one replay of it
// through a shown CVexloDlg, from OnOpenDataFile until replayFinished ends a local event loop. The
// file dialog is answered with the recording's path, so the command runs without a person. The
// recorded duration comes from the frame count at the link's frame rate, and its ratio to the
// measured wall time is reported.
constexpr int kChannels = 32;
constexpr int kSets = 3907; // x 128 frames = 500,096
constexpr double kLinkFramesPerSecond = 830.0;

QString WriteRecording(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("ten-minutes.csv"));
    std::mt19937 random(9);
    std::normal_distribution<double> noise(0, 6);
    auto set = std::make_unique<SampleSet>();
    set->channelCount = kChannels;
    for (int c = 0; c < kChannels; ++c)
        set->channelNumbers[c] = uint8_t(c);
    set->sampleCount = SampleSet::kMaxSamples;
    DataFileWriter writer;
    for (int k = 0; k < kSets; ++k) {
        for (int f = 0; f < SampleSet::kMaxSamples; ++f) {
            set->sampleNumbers[f] = uint32_t(k * SampleSet::kMaxSamples + f);
            for (int c = 0; c < kChannels; ++c) {
                const uint16_t base = uint16_t(1800 + 37 * c);
                // Each channel dips by 120 in 3 of every 50 sets, staggered by channel: channel 0
                // in sets 0–2 and 50–52, channel 5 in sets 45–47.
                const uint16_t current = uint16_t(base + int(noise(random)) - ((k + c) % 50 < 3 ? 120 : 0));
                set->baseValues[c][f] = base;
                set->currentValues[c][f] = current;
                // Base minus current, so a dip of 120 is stored as about +120, give or take the
                // noise.
                set->differenceValues[c][f] = int16_t(base - current);
            }
        }
        writer.Append(path, *set);
    }
    return path;
}

void BM_ReplayTenMinutesIntoBothViews(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = WriteRecording(dir);
    // Every dialog request gets the recording's path; the handler is cleared again after the loop.
    SetFileDialogHandlerForTesting([&](const FileDialogRequest &) { return path; });
    uint64_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        CVexloDlg page;
        page.resize(1400, 800);
        page.show();
        QEventLoop loop;
        QObject::connect(&page, &CVexloDlg::replayFinished, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        page.OnOpenDataFile();
        // Returns only once replayFinished quits the loop, so the time covers the whole replay.
        loop.exec();
        // Forces the table's pending refresh before the clock is read, so that work counts in the
        // time.
        page.dataView()->RefreshNow();
        seconds = double(clock.nsecsElapsed()) / 1e9;
        frames = page.replay().FramesDelivered();
        state.counters["table_rows"] = double(page.dataView()->RowCount());
    }
    SetFileDialogHandlerForTesting({});
    // 500,096 frames / 830 frames per second ≈ 602.5 s.
    const double recordingSeconds = double(kSets) * SampleSet::kMaxSamples / kLinkFramesPerSecond;
    state.counters["frames"] = double(frames);
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
    state.counters["recording_s"] = recordingSeconds;
    state.counters["x_faster_than_recorded"] = recordingSeconds / seconds;
}
BENCHMARK(BM_ReplayTenMinutesIntoBothViews)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
