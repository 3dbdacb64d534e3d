// Sets handed from a reader thread to the user-interface thread in batches.

#include "RecordingSink.h"

#include "acquisition/BlockingSinkAdapter.h"
#include "acquisition/SampleSetBatcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Notes how the sets arrived: one entry per batch call.
class BatchRecordingSink : public RecordingSink
{
public:
    void DeliverBatchToViews(const SampleSet *sets, int count) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            batches.push_back(count);
            events.push_back("batch");
        }
        SampleSink::DeliverBatchToViews(sets, count);
    }
    std::vector<int> batches;
};

// Set i: 0 to 128 frames (some empty), numbered on from the set before, two
// channels whose values tell set and frame apart.
int FramesOfSet(int i)
{
    return i % 7 == 3 ? 0 : (i * 37) % 128 + 1;
}

void FillSet(int i, uint32_t &number, SampleSet &set)
{
    set.channelCount = 2;
    set.channelNumbers[0] = 4;
    set.channelNumbers[1] = 17;
    set.sampleCount = FramesOfSet(i);
    for (int s = 0; s < set.sampleCount; ++s) {
        set.sampleNumbers[s] = number++;
        for (int c = 0; c < 2; ++c) {
            set.currentValues[c][s] = uint16_t(1000 + i * 3 + c);
            set.baseValues[c][s] = uint16_t(2000 + s);
            set.differenceValues[c][s] = int16_t(i - s - c);
        }
    }
}

void RunOnThread(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    while (!thread->wait(QDeadlineTimer(5)))
        QCoreApplication::processEvents(); // runs the adapter's blocking calls
}

} // namespace

// Every set reaches the views once, in order and intact, although the pool's
// sets are reused from batch to batch; a partial batch at the end arrives on
// Flush(), and the panel and the end never overtake sets delivered before them.
TEST(SampleSetBatcher, DeliversEverySetInOrderAcrossThreadsInFullBatchesAndAPartialLastOne)
{
    struct Case { int sets; std::vector<int> batches; };
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {64, {64}},
        {65, {64, 1}},
        {200, {64, 64, 64, 8}},
    };
    for (const Case &c : cases) {
        BatchRecordingSink page;
        BlockingSinkAdapter adapter(page);
        auto set = std::make_unique<SampleSet>();
        std::atomic<uint64_t> delivered{0};
        RunOnThread([&] {
            SampleSetBatcher batcher(adapter, &delivered);
            batcher.ShowReplayChannels(*set);
            uint32_t number = 0;
            for (int i = 0; i < c.sets; ++i) {
                FillSet(i, number, *set);
                batcher.DeliverToViews(*set);
            }
            batcher.AcquisitionEnd();
        });
        EXPECT_EQ(page.batches, c.batches) << c.sets << " sets";
        for (QThread *thread : page.threads)
            EXPECT_EQ(thread, QThread::currentThread()) << "delivered on the user-interface thread";
        std::vector<int> counts;
        std::vector<DeliveredFrame> expected;
        uint32_t number = 0;
        for (int i = 0; i < c.sets; ++i) {
            FillSet(i, number, *set);
            counts.push_back(set->sampleCount);
            for (int s = 0; s < set->sampleCount; ++s)
                expected.push_back({set->sampleNumbers[s],
                                    {set->baseValues[0][s], set->baseValues[1][s]},
                                    {set->currentValues[0][s], set->currentValues[1][s]},
                                    {set->differenceValues[0][s], set->differenceValues[1][s]}});
        }
        EXPECT_EQ(page.sampleCounts, counts) << c.sets << " sets, empty ones included";
        const std::vector<DeliveredFrame> frames = page.Frames();
        ASSERT_EQ(frames.size(), expected.size()) << c.sets << " sets";
        for (size_t f = 0; f < frames.size(); ++f) {
            EXPECT_EQ(frames[f].sampleNumber, expected[f].sampleNumber) << "frame " << f;
            EXPECT_EQ(frames[f].base, expected[f].base) << "frame " << f;
            EXPECT_EQ(frames[f].current, expected[f].current) << "frame " << f;
            EXPECT_EQ(frames[f].difference, expected[f].difference) << "frame " << f;
        }
        EXPECT_EQ(delivered.load(), expected.size());
        const std::vector<std::string> events = page.Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "end") << "the end comes after the last batch";
    }
}

// A slow producer's sets are not held back past the wait: each set that
// arrives after it hands on what waited, however few.
TEST(SampleSetBatcher, HandsOnWhatWaitedOnceTheOldestWaitedTheMaximum)
{
    BatchRecordingSink page;
    auto set = std::make_unique<SampleSet>();
    SampleSetBatcher batcher(page, nullptr, 64, std::chrono::milliseconds(20));
    uint32_t number = 0;
    for (int i = 0; i < 6; ++i) {
        FillSet(i, number, *set);
        batcher.DeliverToViews(*set);
        QThread::msleep(30);
    }
    EXPECT_EQ(page.batches, (std::vector<int>{2, 2, 2}));
}

namespace {

// Notes each call by kind and, for sets, by the number of their first frame.
class OrderSink : public SampleSink
{
public:
    void RebuildChannelPanel(const SampleSet &) override { calls.push_back("panel"); }
    void ShowReplayChannels(const SampleSet &) override { calls.push_back("channels"); }
    void RecordSampleSet(const SampleSet &) override {}
    bool DisplayOn() const override { return true; }
    bool KeyTestRunning() const override { return true; }
    void DeliverToViews(const SampleSet &set) override { calls.push_back("v" + std::to_string(set.sampleNumbers[0])); }
    void DeliverToKeyTest(const SampleSet &set) override
    {
        calls.push_back("k" + std::to_string(set.sampleNumbers[0]));
    }
    void AcquisitionEnd() override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

} // namespace

// Whatever the mix of calls, the receiver meets them in the order they were
// made: sets waiting for the views are handed on before a key-test set, a
// panel, the replay's channels or the end that came after them. Batches are
// never full and never wait long enough here, so only that rule hands them on.
TEST(SampleSetBatcher, NoCallOvertakesViewSetsWaitingBeforeIt)
{
    // v: a set for the views, k: one for the key test, p: the panel,
    // c: the replay's channels, e: the end.
    for (const std::string script : {"vvk", "kvvvkvk", "vvpvve", "cvvcvk", "vkkvv", "vvvv"}) {
        SCOPED_TRACE(script);
        OrderSink page;
        auto set = std::make_unique<SampleSet>();
        set->channelCount = 1;
        set->sampleCount = 1;
        std::vector<std::string> expected;
        {
            SampleSetBatcher batcher(page, nullptr, 64, std::chrono::hours(1));
            uint32_t number = 100;
            for (char call : script) {
                set->sampleNumbers[0] = number;
                const std::string n = std::to_string(number++);
                switch (call) {
                case 'v':
                    batcher.DeliverToViews(*set);
                    expected.push_back("v" + n);
                    break;
                case 'k':
                    batcher.DeliverToKeyTest(*set);
                    expected.push_back("k" + n);
                    break;
                case 'p':
                    batcher.RebuildChannelPanel(*set);
                    expected.push_back("panel");
                    break;
                case 'c':
                    batcher.ShowReplayChannels(*set);
                    expected.push_back("channels");
                    break;
                default:
                    batcher.AcquisitionEnd();
                    expected.push_back("end");
                }
            }
            batcher.Flush();
        }
        EXPECT_EQ(page.calls, expected);
    }
}
