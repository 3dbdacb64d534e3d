// The key test keeps its times whatever the link's frame rate.

#include "KeyTestRig.h"
#include "keytest/KeyFigures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A person at the bench, on a clock of frames: after each prompt they wait
// 0.8 s, hold the prompted key for the next of its hold times, and let go.
struct TimedBench
{
    struct Key
    {
        int channel;
        int16_t level;
        std::vector<double> holds; // seconds, one per attempt; 0 never pressed
    };

    double rate;
    std::vector<Key> keys;
    KeyTestRig rig;

    TimedBench(double framesPerSecond, std::vector<Key> k) : rate(framesPerSecond), keys(std::move(k)), rig(channels(keys))
    {
        rig.test.SetPacing(KeyTestPacing::ForRate(rate));
        rig.test.Start();
    }

    static std::vector<int> channels(const std::vector<Key> &keys)
    {
        std::vector<int> out;
        for (const Key &k : keys)
            out.push_back(k.channel);
        return out;
    }

    // Runs until the test ends, at most `limit` seconds; returns the seconds it took.
    double run(double limit = 1000)
    {
        std::vector<int> attempts(keys.size(), 0);
        int pressed = -1;
        double from = 0, to = -1;
        size_t said = 0;
        int64_t frame = 0;
        for (; !rig.finished && frame < int64_t(limit * rate); ++frame) {
            const double t = double(frame) / rate;
            rig.feed(1, [&](int slot, int) -> int16_t {
                if (slot == pressed && t >= from && t < to)
                    return keys[size_t(slot)].level;
                return int16_t(int(frame % 5) - 2); // quiet: -2 to 2
            });
            for (; said < rig.messages.size(); ++said) {
                const int channel = rig.messages[said].pressChannel;
                if (channel < 0)
                    continue;
                for (size_t s = 0; s < keys.size(); ++s)
                    if (keys[s].channel == channel) {
                        pressed = int(s);
                        const double hold = keys[s].holds[size_t(attempts[s]++)];
                        from = t + 0.8;
                        to = hold > 0 ? from + hold : from;
                    }
            }
        }
        return double(frame) / rate;
    }
};

} // namespace

TEST(KeyTestPacing, LimitsInFramesAtEachRate)
{
    struct Case
    {
        double rate;
        int noise, press, release, attempt;
    };
    const Case cases[] = {
        {0, 128, 128, 150, 2500},         // not measured yet
        {50, 128, 128, 150, 2500},        // slower links keep the counts
        {100, 128, 128, 150, 2500},
        {100.4, 128, 128, 150, 2500},     // the rate in whole frames per second
        {100.6, 129, 129, 152, 2525},     // 101: each scaled to the nearest frame
        {830, 1062, 1062, 1245, 20750},
        {1e9, 25600, 25600, 30000, 500000}, // a nonsense rate stays bounded
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        const KeyTestPacing p = KeyTestPacing::ForRate(c.rate);
        EXPECT_EQ(p.noiseFrames, c.noise);
        EXPECT_EQ(p.pressStreak, c.press);
        EXPECT_EQ(p.releaseStreak, c.release);
        EXPECT_EQ(p.attemptFrames, c.attempt);
        // The same mean noise is too much at every rate.
        EXPECT_EQ(p.NoiseSumLimit(), 10 * int64_t(c.noise));
    }
    EXPECT_EQ(KeyTestPacingText(KeyTestPacing::ForRate(830)),
              "按住 1.28 秒，松开 1.50 秒，每次最长等待 25.0 秒；噪声测量 1.28 秒（830 帧/秒）");
    EXPECT_EQ(KeyTestPacingText(KeyTestPacing::ForRate(50)),
              "按住 2.56 秒，松开 3.00 秒，每次最长等待 50.0 秒；噪声测量 2.56 秒（50 帧/秒）");
    EXPECT_EQ(KeyTestPacingText(KeyTestPacing{}),
              "按住 1.28 秒，松开 1.50 秒，每次最长等待 25.0 秒；噪声测量 1.28 秒（帧率未知，按 100 帧/秒计）");
}

TEST(KeyTestPacing, TheSamePressesGiveTheSameVerdictsAt100And830FramesPerSecond)
{
    // Key 1 held long enough every time; key 2 once too briefly (0.5 s: 415
    // frames at 830/s, more than the 128 that used to count as a press); key 3
    // never pressed, so each of its attempts waits the full 25 s.
    const std::vector<TimedBench::Key> keys = {
        {2, 90, {1.6, 1.7, 1.8}}, {5, 70, {0.5, 1.6, 1.6}}, {9, 80, {0, 0, 0}}};
    TimedBench slow(100, keys), fast(830, keys);
    const double slowTook = slow.run();
    const double fastTook = fast.run();
    ASSERT_TRUE(slow.rig.finished);
    ASSERT_TRUE(fast.rig.finished);
    EXPECT_EQ(fast.rig.texts(), slow.rig.texts());
    EXPECT_TRUE(fast.rig.texts().contains("Key2第1次测试未检测到阈值"));
    EXPECT_TRUE(fast.rig.texts().contains("Key3第3次测试未检测到阈值"));
    // The same time at the bench, within a frame of each limit.
    EXPECT_NEAR(fastTook, slowTook, 0.1);
    // Three misses of 25 s and their releases.
    EXPECT_GT(slowTook, 3 * 25.0);

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < KeyTestRun::kColumns; ++column)
            EXPECT_EQ(fast.rig.cell(row, column).text, slow.rig.cell(row, column).text) << row << "," << column;
    const auto &slowKeys = slow.rig.test.Record().Keys();
    const auto &fastKeys = fast.rig.test.Record().Keys();
    ASSERT_EQ(fastKeys.size(), 3u);
    ASSERT_EQ(slowKeys.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const KeyFigures s = ComputeKeyFigures(slowKeys[k], 40), f = ComputeKeyFigures(fastKeys[k], 40);
        EXPECT_EQ(f.Passes(), s.Passes()) << k;
        EXPECT_EQ(f.suggested, s.suggested) << k;
        EXPECT_EQ(f.snrTenths, s.snrTenths) << k;
        // The fast record keeps as much time, so 8.3 times the samples.
        EXPECT_EQ(fastKeys[k].noise.size(), 1062u);
        EXPECT_EQ(slowKeys[k].noise.size(), 128u);
    }
    EXPECT_EQ(fastKeys[0].presses[0].streakLength, 1062);
    EXPECT_TRUE(ComputeKeyFigures(fastKeys[0], 40).Passes());
    EXPECT_EQ(fastKeys[0].touchChange, 90);
    EXPECT_EQ(fastKeys[1].touchChange, 70);
    EXPECT_EQ(fastKeys[2].touchChange, 0);
}
