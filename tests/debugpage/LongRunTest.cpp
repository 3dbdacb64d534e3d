// A live run as a user would meet it: 32 channels at 2,000,000 baud through the
// whole page. Runs KELVRA_SOAK_SECONDS seconds (5 by default; 600 for the ten
// minute trial) and then checks that every good frame the simulator sent after
// the run began is in the table exactly once, in order, with its values.

#include "support/SimulatorPage.h"
#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"
#include "platform/MessageBox.h"
#include "views/CDataDlg.h"
#include "views/CWaveDlg.h"
#include "views/FrameHistory.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

TEST(LongRun, EveryGoodFrameReachesTheTableOnce)
{
    const int seconds = qEnvironmentVariableIsSet("KELVRA_SOAK_SECONDS")
                            ? qEnvironmentVariableIntValue("KELVRA_SOAK_SECONDS")
                            : 5;
    SetMessageHandlerForTesting([](const QString &text) { ADD_FAILURE() << text.toStdString(); });

    SimulatorConfig config;
    config.slotTable.clear();
    for (int ch = 0; ch < 32; ++ch)
        config.slotTable.push_back(uint8_t(ch));
    config.frameType = 2;
    config.baseValues = {1200, 1400, 1600, 1800};
    config.noise = 25;
    config.baudRate = 2000000;
    for (int k = 0; k < 32; ++k)
        config.presses.push_back(KeyPress{k, 1.0 + 0.25 * k, 0.2, 300});
    auto simulator = std::make_unique<DeviceSimulator>(config);
    DeviceSimulator &sim = *simulator;
    ASSERT_TRUE(sim.Open());
    sim.Start();

    CVexloDlg page;
    page.show();
    AimPageAtSimulator(page, sim);
    page.Item<QComboBox>(CVexloDlg::IDC_BAUD)->setCurrentIndex(9);
    ASSERT_TRUE(StartDebugging(page, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.dataView()->RowCount() > 0; }, 30000));

    // The window's responsiveness: how late a 20 ms timer fires at worst.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, worstGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worstGap = std::max(worstGap, now - lastTick);
        lastTick = now;
    });
    const long rssStart = residentKiB();
    const int rowsStart = page.dataView()->RowCount();
    ticker.start(20);
    QTest::qWait(seconds * 1000);
    ticker.stop();

    // Let the stream end and the reader drain what is left.
    sim.Stop();
    int rows = -1;
    while (rows != page.dataView()->RowCount()) {
        rows = page.dataView()->RowCount();
        QTest::qWait(1000);
    }
    const long rssEnd = residentKiB();

    std::vector<SentFrame> sent = sim.SentFrames();
    CDataDlg *data = page.dataView();
    ASSERT_GT(rows, 0);
    EXPECT_EQ(uint32_t(rows), page.sampleSet().sampleCounter);
    // The first row is the first frame the reader saw; from there on the table
    // is exactly the tail of what was sent.
    ASSERT_LE(size_t(rows), sent.size());
    const size_t offset = sent.size() - size_t(rows);
    int mismatches = 0;
    for (int r = 0; r < rows && mismatches < 5; ++r) {
        const SentFrame &frame = sent[offset + size_t(r)];
        if (data->CellText(r, 0).toLongLong() != r)
            ++mismatches;
        for (int s = 0; s < 32; ++s) {
            if (data->CellText(r, 1 + 3 * s).toInt() != frame.base[s]
                || data->CellText(r, 2 + 3 * s).toInt() != frame.current[s]) {
                ADD_FAILURE() << "row " << r << " slot " << s;
                ++mismatches;
                break;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Frames lost before the reader opened the port: at most the probe's gap.
    EXPECT_LT(offset, size_t(2000));

    const double rowsAdded = rows - rowsStart;
    const size_t sentCount = sent.size();
    // The simulator keeps a record of every frame it sent, for the checks
    // above; without it (and its copy) what remains is the program's own.
    std::vector<SentFrame>().swap(sent);
    simulator.reset();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const long rssProgram = residentKiB();
    const FrameHistory &history = *page.waveView()->Frames();
    std::printf("soak: %d s, %d rows (%zu frames sent, first %zu before the reader), "
                "worst timer gap %lld ms, RSS %ld -> %ld KiB (%.0f bytes per row added), "
                "%ld KiB without the simulator's record (%.0f bytes per row added); "
                "the history holds %.1f bytes per frame\n",
                seconds, rows, sentCount, offset, static_cast<long long>(worstGap), rssStart, rssEnd,
                rowsAdded > 0 ? (rssEnd - rssStart) * 1024.0 / rowsAdded : 0.0, rssProgram,
                rowsAdded > 0 ? (rssProgram - rssStart) * 1024.0 / rowsAdded : 0.0,
                double(history.bytes()) / double(history.end() - history.begin()));
    EXPECT_LT(worstGap, 2000) << "the window stopped responding";

    page.OnMainWindowClosing();
    SetMessageHandlerForTesting({});
}
