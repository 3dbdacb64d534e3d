// The key test's steps, fed with sample sets made here.

#include "KeyTestRig.h"
#include "acquisition/DataFileReader.h"
#include "acquisition/DataFileWriter.h"
#include "keytest/OfflineKeyTestRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace KeyTestColour;

namespace {

// One noise-judgement case: the device threshold given to the rig, the value of each noise sample
// by its index, and whether the key should be called noisy.
struct NoiseCase
{
    const char *name;
    uint16_t deviceThreshold;
    std::function<int16_t(int i)> sample; // over the 128 noise samples
    bool noisy;
};

} // namespace

// A key is noisy when one sample's magnitude exceeds half its device threshold (11 over 20 is, 10
// is not), or when the total exceeds 10 per noise frame. The 128 frames give a limit of 1280, so
// 1281 is noisy and 1280 is not. The last case keeps each magnitude of 300 under the half
// threshold of 500, so only the wide total can flag it.
TEST(KeyTestNoise, JudgesBySumAndByHalfTheDeviceThreshold)
{
    const NoiseCase cases[] = {
        {"magnitude 11 over threshold 20", 20, [](int i) { return int16_t(i == 64 ? 11 : 0); }, true},
        {"magnitude 10 over threshold 20", 20, [](int i) { return int16_t(i == 64 ? 10 : 0); }, false},
        {"negative magnitude 11", 20, [](int i) { return int16_t(i == 3 ? -11 : 0); }, true},
        {"sum 1281", 100, [](int i) { return int16_t(i == 0 ? 11 : 10); }, true},
        {"sum 1280", 100, [](int) { return int16_t(10); }, false},
        // 38400 wraps to a negative number in 16 bits.
        {"sum beyond 16 bits", 1000, [](int) { return int16_t(300); }, true},
    };
    for (const NoiseCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A single key on channel 5. The threshold changes per case, so the half-threshold limit
        // moves with it.
        KeyTestRig rig({5}, c.deviceThreshold);
        // Exactly the noise window, so the verdict is given on the last of these samples.
        rig.feed(KeyTestRun::kNoiseSamples, [&](int, int i) { return c.sample(i); });
        // The noise phase gives three messages: a "calculating, please wait" notice, the start
        // sample, and the verdict for the one key.
        ASSERT_GE(rig.messages.size(), 3u);
        EXPECT_EQ(rig.messages[0].text, "数据计算中，请稍后！");
        EXPECT_EQ(rig.messages[1].text, "测试起点：第 0 个样本");
        EXPECT_EQ(rig.messages[2].text, c.noisy ? "Key1噪声过大，建议重新布线或者调整电源！" : "Key1噪声正常！");
        EXPECT_EQ(rig.messages[2].colour, c.noisy ? kRed : kGreen);
        // The verdict's colour also fills both noise-extreme cells of the key's row.
        for (int column : {KeyTestRun::NoiseMaxColumn, KeyTestRun::NoiseMinColumn}) {
            EXPECT_TRUE(rig.cell(0, column).written);
            EXPECT_EQ(rig.cell(0, column).background, c.noisy ? kRed : kGreen);
        }
        // Phase 1 follows the noise judgement: the key is prompted and an attempt is under way.
        EXPECT_EQ(rig.test.Phase(), 1);
    }
}

// Each key gets its own row and its own noise extremes, and the 128-frame noise window may end
// partway through a sample set.
TEST(KeyTestNoise, RowsAndExtremesOfEveryKeyAcrossSampleSets)
{
    KeyTestRig rig({3, 8});
    // 100 + 28 samples: the second set also carries 72 samples beyond the 128th.
    rig.feed(100, [](int s, int i) { return int16_t(s == 0 ? -3 - i % 5 : i % 4); });
    // 100 of 128 samples: still measuring noise.
    EXPECT_EQ(rig.test.Phase(), 0);
    // Here i counts from 0 in this call, so i < 28 covers samples 100 to 127. The 999s fall on
    // samples 128 and later.
    rig.feed(100, [](int s, int i) { return int16_t(s == 0 ? -3 - i % 5 : (i < 28 ? 2 : 999)); });

    ASSERT_EQ(rig.test.Rows().size(), 2u);
    EXPECT_EQ(rig.cell(0, KeyTestRun::KeyColumn).text, "Key1");
    EXPECT_EQ(rig.cell(0, KeyTestRun::ChannelColumn).text, "TK3");
    EXPECT_EQ(rig.cell(1, KeyTestRun::ChannelColumn).text, "TK8");
    // The background comes from KeyTestColour's constants.
    EXPECT_EQ(rig.cell(1, KeyTestRun::KeyColumn).background, kKeyCells);
    // All-negative noise has a negative maximum.
    EXPECT_EQ(rig.cell(0, KeyTestRun::NoiseMaxColumn).text, "-3");
    EXPECT_EQ(rig.cell(0, KeyTestRun::NoiseMinColumn).text, "-7");
    EXPECT_EQ(rig.cell(1, KeyTestRun::NoiseMaxColumn).text, "3"); // 999 came after the 128th sample
    EXPECT_EQ(rig.cell(1, KeyTestRun::NoiseMinColumn).text, "0");
    // Touch change is only written once a key's attempts are over.
    EXPECT_FALSE(rig.cell(0, KeyTestRun::TouchChangeColumn).written);
    // mid(4) skips the calculating notice, the start sample, and the two keys' noise verdicts.
    EXPECT_EQ(rig.texts().mid(4),
              QStringList({"开始单键测试，请根据提示操作！", "开始Key1第1次测试，请按住该键！"}));
}

// A press is a run of at least 128 consecutive samples above the compare value of 30. Negative
// samples and a value equal to 30 do not count. A zero resets the run, and 2500 samples without
// one fail the attempt.
TEST(KeyTestPress, WhatCountsAsAPressAndWhatFailsAnAttempt)
{
    struct Case
    {
        const char *name;
        std::function<int16_t(int i)> sample;
        int samples;
        QString expected; // the attempt's first message
    };
    // The last case has 100 samples of 50, a single 0, then 128 samples of 70: 229 in all. Only
    // the unbroken run of 70 is reported.
    const Case cases[] = {
        {"127-sample streaks", [](int i) { return int16_t(i % 128 == 127 ? 0 : 100); }, 2500,
         "Key1第1次测试未检测到阈值"},
        {"negative samples", [](int) { return int16_t(-100); }, 2500, "Key1第1次测试未检测到阈值"},
        {"exactly the compare value", [](int) { return int16_t(30); }, 2500, "Key1第1次测试未检测到阈值"},
        {"40 and 41 alternating", [](int i) { return int16_t(40 + i % 2); }, 128, "Key1第1次测试阈值为40"},
        {"a press after a failed streak", [](int i) { return int16_t(i < 100 ? 50 : i == 100 ? 0 : 70); },
         229, "Key1第1次测试阈值为70"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Channel 2 is key 1.
        KeyTestRig rig({2});
        rig.quietNoise();
        // Clears the noise messages so only the attempt's own messages are checked.
        rig.messages.clear();
        // Every sample but the last must stay silent. This proves the verdict comes on the exact
        // sample that completes the streak or the 2500.
        rig.feed(c.samples - 1, [&](int, int i) { return c.sample(i); });
        EXPECT_TRUE(rig.messages.empty()) << rig.texts().join('|').toStdString();
        rig.feed(1, [&](int, int) { return c.sample(c.samples - 1); });
        // The attempt's verdict, then the prompt to let go.
        ASSERT_EQ(rig.messages.size(), 2u);
        EXPECT_EQ(rig.messages[0].text, c.expected);
        const bool failed = c.expected.endsWith("未检测到阈值");
        EXPECT_EQ(rig.messages[0].colour, failed ? kRed : kBlue);
        // The failure prompt ends with an exclamation mark; the success prompt does not.
        EXPECT_EQ(rig.messages[1].text, failed ? "Key1第1次测试结束，请松开该键！" : "Key1第1次测试结束，请松开该键");
        // Phase 2 waits for the key to be released.
        EXPECT_EQ(rig.test.Phase(), 2);
    }
}

// A release needs 150 consecutive samples at or below the compare value. A key still held is given
// up 2500 samples after its press was judged.
TEST(KeyTestPress, ReleaseAfter150QuietSamplesOrAfter2500)
{
    KeyTestRig rig({2});
    rig.quietNoise();
    // Completes the first attempt's press. The rig is now waiting for the release.
    rig.feedOn(0, 60, 128);
    rig.messages.clear();
    // Still pressed, then 149 quiet samples and a touch: not yet released.
    rig.feedOn(0, 60, 50);
    rig.feedOn(0, 0, 149);
    // A value of 30 counts as touched and restarts the count of quiet samples.
    rig.feedOn(0, 30, 1); // not below the compare value
    EXPECT_TRUE(rig.messages.empty());
    // 150 quiet samples end the release, and the second attempt is prompted at once.
    rig.feedOn(0, 0, 150);
    EXPECT_EQ(rig.texts(), QStringList{"开始Key1第2次测试，请按住该键！"});
    EXPECT_EQ(rig.test.Phase(), 1);

    // A key that is never released moves on after 2500 samples.
    rig.feedOn(0, 60, 128);
    rig.messages.clear();
    // Held throughout: 2499 samples give no message.
    rig.feedOn(0, 60, 2499);
    EXPECT_TRUE(rig.messages.empty());
    rig.feedOn(0, 60, 1);
    EXPECT_EQ(rig.texts(), QStringList{"开始Key1第3次测试，请按住该键！"});
}

// Two keys, both with a device threshold of 77. Key 1's attempts are 40, 52 and 47, so its result
// is the largest, 52.
TEST(KeyTestResult, LargestOfThreeAttemptsAndItsSuggestions)
{
    KeyTestRig rig({4, 9}, 77);
    rig.quietNoise();
    rig.pressAndRelease(0, 40);
    rig.pressAndRelease(0, 52);
    rig.messages.clear();
    rig.pressAndRelease(0, 47);
    EXPECT_EQ(rig.texts(), QStringList({"Key1第3次测试阈值为47", "Key1第3次测试结束，请松开该键",
                                        "Key1测试阈值为52，当前设置阈值为77", "开始Key2第1次测试，请按住该键！"}));
    EXPECT_EQ(rig.messages[2].colour, kBlue);
    EXPECT_EQ(rig.cell(0, KeyTestRun::PresetColumn).text, "77");
    EXPECT_EQ(rig.cell(0, KeyTestRun::PresetColumn).background, kPresetCell);
    EXPECT_EQ(rig.cell(0, KeyTestRun::TouchChangeColumn).text, "52");
    EXPECT_EQ(rig.cell(0, KeyTestRun::TouchChangeColumn).background, kResultCells);
    // 52 at 40 % is 20.8, shown as 20. At 50 % it is 26, and at 60 % 31.2 is shown as 31, so the
    // fraction is dropped.
    EXPECT_EQ(rig.cell(0, KeyTestRun::SuggestionColumn).text, "20"); // 40 % at start

    // Key 2 never pressed: three failed attempts.
    for (int attempt = 0; attempt < 3; ++attempt)
        rig.missAndRelease(1);
    // Both keys are done, so OnSampleSet reported the end of the test.
    EXPECT_TRUE(rig.finished);
    EXPECT_FALSE(rig.test.Running());
    EXPECT_EQ(rig.texts().last(), "所有按键测试结束！");
    EXPECT_EQ(rig.messages.back().colour, kBlue);
    // A key with no detected press reads "not detected" on red, and gets no suggestion.
    EXPECT_EQ(rig.cell(1, KeyTestRun::TouchChangeColumn).text, "未检测到");
    EXPECT_EQ(rig.cell(1, KeyTestRun::TouchChangeColumn).background, kRed);
    EXPECT_FALSE(rig.cell(1, KeyTestRun::SuggestionColumn).written);
    EXPECT_EQ(rig.test.Results().testedCount, 2);
    EXPECT_EQ(rig.test.Results().testedChannels[0], 4);
    EXPECT_EQ(rig.test.Results().results[0], 52);
    // A missed key still counts as tested, with a result of 0.
    EXPECT_EQ(rig.test.Results().results[1], 0);

    // A percentage change rewrites the suggestion and the margins that
    // follow from it, and nothing else.
    const std::vector<KeyTestRun::Row> before = rig.test.Rows();
    const size_t messages = rig.messages.size();
    for (auto [percent, suggestion] : {std::pair{50, "26"}, {60, "31"}, {40, "20"}}) {
        // SetPercent recomputes from the results already kept, even after the test has finished.
        rig.test.SetPercent(percent);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < KeyTestRun::kColumns; ++column) {
                if (row == 0 && column == KeyTestRun::SuggestionColumn)
                    EXPECT_EQ(rig.cell(row, column).text, suggestion);
                else if (row == 0 && column == KeyTestRun::MarginColumn) // the noise was 0
                    EXPECT_TRUE(rig.cell(row, column).text.startsWith(QStringLiteral("+%1/").arg(suggestion)));
                else
                    EXPECT_EQ(rig.cell(row, column).text, before[row][column].text) << row << "," << column;
            }
    }
    // Changing the percentage adds no messages.
    EXPECT_EQ(rig.messages.size(), messages);
    // Further sample sets change nothing.
    rig.feedOn(0, 100, 128);
    EXPECT_EQ(rig.messages.size(), messages);
}

TEST(KeyTestResult, SuggestionBelowTheMinimumIsRed)
{
    // Minimum threshold 30 at 50 %: 58 suggests 29 (red), 60 suggests 30.
    KeyTestRig rig({1, 2}, 50, 30, 30);
    // Set before the noise phase, so it applies to every key's suggestion.
    rig.test.SetPercent(50);
    rig.quietNoise();
    for (int attempt = 0; attempt < 3; ++attempt)
        rig.pressAndRelease(0, 58);
    for (int attempt = 0; attempt < 3; ++attempt)
        rig.pressAndRelease(1, 60);
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.cell(0, KeyTestRun::SuggestionColumn).text, "29");
    EXPECT_EQ(rig.cell(0, KeyTestRun::SuggestionColumn).background, kRed);
    EXPECT_EQ(rig.cell(1, KeyTestRun::SuggestionColumn).text, "30");
    EXPECT_EQ(rig.cell(1, KeyTestRun::SuggestionColumn).background, kResultCells);
    // The minimum threshold is carried into the results.
    EXPECT_EQ(rig.test.Results().minimumThreshold, 30u);
}

// The ratio is the detected result divided by the noise span (maximum minus minimum), shown to one
// decimal place and red below 5.0. 50 over a span of 10 gives exactly 5.0, which is not red.
TEST(KeyTestResult, SignalToNoiseRatio)
{
    struct Case
    {
        int16_t noiseHigh, noiseLow, press;
        const char *text;
        uint32_t background;
    };
    const Case cases[] = {
        {3, -2, 52, "10.4", kResultCells}, // 52 / 5
        {4, -5, 52, "5.8", kResultCells},  // 52 / 9 = 5.78: rounded, not cut to 5.7
        {6, -5, 52, "4.7", kRed},          // 52 / 11
        {5, -5, 50, "5.0", kResultCells},
        {0, 0, 52, "52.0", kResultCells},  // a flat noise counts as 1
        {0, 0, 0, "-", kRed},              // nothing detected
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A device threshold of 1000 keeps these small noise values from being judged noisy.
        KeyTestRig rig({6}, 1000);
        // Within the 128-sample window, sample 0 sets the noise maximum and sample 1 the minimum.
        // The rest are 0.
        rig.feed(128, [&](int, int i) { return i == 0 ? c.noiseHigh : i == 1 ? c.noiseLow : int16_t(0); });
        for (int attempt = 0; attempt < 3; ++attempt) {
            // A press of 0 stands for a key never pressed: all three attempts are missed.
            if (c.press)
                rig.pressAndRelease(0, c.press);
            else
                rig.missAndRelease(0);
        }
        ASSERT_TRUE(rig.finished);
        EXPECT_EQ(rig.cell(0, KeyTestRun::RatioColumn).text, c.text);
        EXPECT_EQ(rig.cell(0, KeyTestRun::RatioColumn).background, c.background);
    }
}

// The display mask is indexed by channel number, so clearing bit 8 drops key 2 (channel 8). Key 4
// maps to channel 31, which the run does not carry. Neither gets a row, a prompt or a result.
TEST(KeyTestKeys, KeysOutsideTheMaskOrTheChannelListAreSkipped)
{
    KeyTestRig rig({3, 8, 12, 20});
    rig.set->displayMask = ~(1u << 8);
    rig.keyMap[3] = 31; // a channel the run does not have
    rig.quietNoise();
    // Rows exist only for keys 1 and 3. Key 3 is the second row.
    ASSERT_EQ(rig.test.Rows().size(), 2u);
    EXPECT_EQ(rig.cell(1, KeyTestRun::KeyColumn).text, "Key3");
    for (int attempt = 0; attempt < 3; ++attempt)
        rig.pressAndRelease(0, 60);
    EXPECT_EQ(rig.texts().last(), "开始Key3第1次测试，请按住该键！");
    for (int attempt = 0; attempt < 3; ++attempt)
        rig.pressAndRelease(2, 70);
    EXPECT_TRUE(rig.finished);
    EXPECT_FALSE(rig.texts().join('|').contains("Key2"));
    EXPECT_FALSE(rig.texts().join('|').contains("Key4"));
    EXPECT_EQ(rig.test.Results().testedCount, 2);
    EXPECT_EQ(rig.test.Results().testedChannels[1], 12);
    EXPECT_EQ(rig.cell(1, KeyTestRun::TouchChangeColumn).text, "70");
}

// With every key masked out, the noise phase ends the test. No rows are built and no noise
// verdicts are given.
TEST(KeyTestKeys, NoKeyInTheMaskEndsAfterTheNoise)
{
    KeyTestRig rig({3, 8});
    rig.set->displayMask = 0;
    rig.quietNoise();
    EXPECT_TRUE(rig.finished);
    EXPECT_TRUE(rig.test.Rows().empty());
    EXPECT_EQ(rig.texts(), QStringList({"数据计算中，请稍后！", "测试起点：第 0 个样本", "开始单键测试，请根据提示操作！",
                                        "所有按键测试结束！"}));
    EXPECT_EQ(rig.test.Results().testedCount, 0);
}

// A key whose channel leaves the mask mid-attempt is abandoned without a result, and is not
// retried when the mask comes back.
TEST(KeyTestKeys, AKeyDroppedFromTheMaskIsGivenUpAndTheNextOneStartsAfresh)
{
    KeyTestRig rig({3, 8});
    rig.quietNoise();
    rig.pressAndRelease(0, 90); // one good attempt of key 1
    // 60 of the 128 samples of key 1's second press.
    rig.feedOn(0, 90, 60);      // half of the second
    rig.set->displayMask = ~(1u << 3);
    rig.messages.clear();
    // The first set after the mask change moves on to key 2.
    rig.feedOn(0, 90, 10);
    EXPECT_EQ(rig.texts(), QStringList{"开始Key2第1次测试，请按住该键！"});
    // The mask is restored, but key 1 is not tested again.
    rig.set->displayMask = ~0u;
    for (int attempt = 0; attempt < 3; ++attempt)
        rig.pressAndRelease(1, 40);
    ASSERT_TRUE(rig.finished);
    // Key 1's 90 does not become key 2's result.
    EXPECT_EQ(rig.test.Results().testedCount, 1);
    EXPECT_EQ(rig.test.Results().testedChannels[0], 8);
    EXPECT_EQ(rig.test.Results().results[0], 40);
    EXPECT_EQ(rig.cell(1, KeyTestRun::TouchChangeColumn).text, "40");
    EXPECT_FALSE(rig.cell(0, KeyTestRun::TouchChangeColumn).written);

    // Dropping the last key under test ends the test instead of waiting forever.
    KeyTestRig last({3});
    last.quietNoise();
    last.set->displayMask = 0;
    // One more sample is enough for the test to notice.
    last.feedOn(0, 0, 1);
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.texts().last(), "所有按键测试结束！");
}

// Start rebuilds the rows from the next set. The previous run's results stay until the new noise
// window of 128 samples is judged.
TEST(KeyTestKeys, ANewStartKeepsTheResultsUntilItsNoiseIsJudged)
{
    KeyTestRig rig({3});
    rig.quietNoise();
    for (int attempt = 0; attempt < 3; ++attempt)
        rig.pressAndRelease(0, 80);
    ASSERT_TRUE(rig.finished);

    // The next run has a different channel list.
    rig.test.Start();
    // Reset by hand: the rig only ever ORs into finished.
    rig.finished = false;
    // A second channel, 30, is added as slot 1 and as key 2.
    rig.set->channelCount = 2;
    rig.set->channelNumbers[1] = 30;
    rig.keyMap[1] = 30;
    // 100 samples: the rows are already rebuilt, but the noise is not yet judged.
    rig.feedOn(0, 0, 100);
    ASSERT_EQ(rig.test.Rows().size(), 2u); // rebuilt for the new run
    EXPECT_FALSE(rig.cell(0, KeyTestRun::TouchChangeColumn).written);
    EXPECT_EQ(rig.test.Results().testedCount, 1);
    EXPECT_EQ(rig.test.Results().results[0], 80);
    // 100 + 28 completes the noise window, which clears the old results.
    rig.feedOn(0, 0, 28);
    EXPECT_EQ(rig.test.Results().testedCount, 0);
}

namespace {

// A recording whose timing is awkward on purpose: presses of varying
// strength and length (some too short to count), releases that barely reach
// 150 samples, and presses that follow an attempt's end at once, so that a
// step which skipped the rest of its set would see different frames.
QString WriteAwkwardRecording(const QString &path)
{
    // Difference values for channels 3 and 8, one pair per frame.
    std::vector<std::array<int16_t, 2>> frames;
    // A fixed seed makes the recording the same on every run.
    uint32_t seed = 12345;
    const auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 and up of the state, reduced to 0 to n-1.
        return int((seed >> 16) % uint32_t(n));
    };
    // 200 frames of noise from -3 to 3. This is more than the 128-frame window, so the first
    // attempt starts partway into the recording.
    for (int i = 0; i < 200; ++i)
        frames.push_back({int16_t(next(7) - 3), int16_t(next(7) - 3)});
    for (int key = 0; key < 2; ++key) {
        // Key 2 starts with a dozen presses too short to count: a missed attempt.
        const int shortOnes = key == 1 ? 12 : 0;
        for (int press = 0; press < shortOnes + 9; ++press) {
            // Long presses run 100 to 299 frames, so some of them fall short of 128 too.
            const int length = press < shortOnes ? 60 + next(60) : 100 + next(200);
            const int strength = 40 + next(80);
            for (int i = 0; i < length; ++i) {
                std::array<int16_t, 2> f{int16_t(next(5) - 2), int16_t(next(5) - 2)};
                // (i * 7) % 23 - 11 swings the pressed value between -11 and +11 around its
                // strength.
                f[size_t(key)] = int16_t(strength + (i * 7) % 23 - 11);
                frames.push_back(f);
            }
            // Gaps of 140 to 179 quiet frames. Some fall short of a 150-sample release, so the
            // next press can start within one.
            const int gap = 140 + next(40);
            for (int i = 0; i < gap; ++i)
                frames.push_back({int16_t(next(5) - 2), int16_t(next(5) - 2)});
        }
    }
    auto set = std::make_unique<SampleSet>();
    set->channelCount = 2;
    set->channelNumbers[0] = 3;
    set->channelNumbers[1] = 8;
    QByteArray bytes;
    for (size_t done = 0; done < frames.size();) {
        const int count = int(std::min<size_t>(frames.size() - done, SampleSet::kMaxSamples));
        set->sampleCount = count;
        for (int j = 0; j < count; ++j) {
            // Sample numbers start at 5000, which the offline run reports as its start.
            set->sampleNumbers[j] = uint32_t(5000 + done + size_t(j));
            for (int s = 0; s < 2; ++s) {
                const int16_t d = frames[done + size_t(j)][size_t(s)];
                // Base and current values are kept consistent with the difference.
                set->baseValues[s][j] = 1000;
                set->currentValues[s][j] = uint16_t(1000 + d);
                set->differenceValues[s][j] = d;
            }
        }
        QByteArray block;
        // The second argument is true only for the first block written.
        DataFileWriter::Format(*set, done == 0, block);
        bytes += block;
        done += size_t(count);
    }
    QFile file(path);
    // An empty path tells the caller the file could not be written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Everything the test leaves: messages with colours, every cell, the
// results and the kept samples.
QStringList Outcome(const KeyTestRun &test, const std::vector<KeyTestMessage> &messages)
{
    // A flat list of strings, so a mismatch shows which message, cell, result or key differs.
    QStringList out;
    for (const KeyTestMessage &m : messages)
        out << QStringLiteral("msg %1 %2").arg(m.text).arg(m.colour);
    for (const KeyTestRun::Row &row : test.Rows())
        for (const KeyTestCell &c : row)
            out << QStringLiteral("cell %1 %2 %3").arg(c.text).arg(c.background).arg(c.written);
    const KeyTestResults &r = test.Results();
    for (int i = 0; i < r.testedCount; ++i)
        out << QStringLiteral("result TK%1 %2").arg(r.testedChannels[size_t(i)]).arg(r.results[size_t(i)]);
    for (const KeyRecord &k : test.Record().Keys()) {
        QStringList trace;
        for (const KeyPressTrace &p : k.presses) {
            trace << QString::number(p.mean) << QString::number(p.streakStart);
            for (int16_t v : p.samples)
                trace << QString::number(v);
        }
        for (const KeyNeighbour &n : k.neighbours)
            trace << QStringLiteral("TK%1=%2").arg(n.channel).arg(n.largest);
        // One line per key record: key, channel and touch change, then each press's mean, streak
        // start and samples, then each neighbour's largest value.
        out << QStringLiteral("key %1 TK%2 %3 %4").arg(k.key).arg(k.channel).arg(k.touchChange).arg(trace.join(u','));
    }
    out << QStringLiteral("start %1").arg(test.StartSample());
    return out;
}

} // namespace

// The live test takes the reader's sets as they come; however the stream is
// cut, it must step through every frame as the offline test of the recording
// does, frame by frame.
TEST(KeyTestSets, AnySetSizeGivesTheResultsOfTheRecordingFrameByFrame)
{
    QTemporaryDir dir;
    const QString path = WriteAwkwardRecording(dir.filePath("awkward.csv"));
    ASSERT_FALSE(path.isEmpty());

    // The offline run of the file is the reference that every set size must match.
    KeyTestRun offline;
    OfflineKeyTestOptions options;
    OfflineKeyTestResult run;
    QString error;
    ASSERT_TRUE(OfflineKeyTestRun(path, options, offline, &run, &error)) << error.toStdString();
    ASSERT_TRUE(run.finished);
    const QStringList expected = Outcome(offline, run.messages);
    // The recording is awkward enough to matter: misses and presses both.
    ASSERT_TRUE(expected.join('\n').contains("未检测到阈值"));
    ASSERT_EQ(offline.Results().testedCount, 2);
    EXPECT_EQ(offline.StartSample(), 5000);

    // All frames of the file, then played in sets of each size.
    DataFileReader reader;
    // The frames are read back from the file rather than taken from the generator, so both runs
    // see the same data.
    ASSERT_EQ(reader.Open(path), DataFileReader::OpenResult::Opened);
    auto block = std::make_unique<SampleSet>();
    std::vector<std::array<int16_t, 2>> frames;
    std::vector<uint32_t> numbers;
    // ReadBlock returns 0 once the file is exhausted.
    while (const int n = reader.ReadBlock(*block)) {
        for (int j = 0; j < n; ++j) {
            frames.push_back({block->differenceValues[0][j], block->differenceValues[1][j]});
            numbers.push_back(block->sampleNumbers[j]);
        }
    }
    EXPECT_EQ(run.frames, frames.size()) << "the file's frame count, not how far the test read";

    // Sizes of 1, 7 and 20 cut the frames at points unrelated to the 128-sample blocks.
    for (int size : {1, 7, 20, 128}) {
        SCOPED_TRACE(size);
        // A device threshold of 0, with the compare value and minimum threshold from the offline
        // options.
        KeyTestRig rig({3, 8}, 0, options.compareValue, options.minimumThreshold);
        // Device presets are marked as unknown, and the percentage is taken from the offline
        // options.
        rig.test.SetPresetsKnown(false);
        rig.test.SetPercent(options.percent);
        // Started again after the settings change; the rig's constructor has already started it
        // once.
        rig.test.Start();
        for (size_t done = 0; done < frames.size() && !rig.finished;) {
            const int count = int(std::min<size_t>(frames.size() - done, size_t(size)));
            rig.set->sampleCount = count;
            for (int j = 0; j < count; ++j) {
                rig.set->sampleNumbers[j] = numbers[done + size_t(j)];
                rig.set->differenceValues[0][j] = frames[done + size_t(j)][0];
                rig.set->differenceValues[1][j] = frames[done + size_t(j)][1];
            }
            // Assigned rather than ORed; the loop stops at the first set that ends the test.
            rig.finished = rig.test.OnSampleSet(*rig.set, rig.keyMap, rig.messages);
            done += size_t(count);
        }
        EXPECT_EQ(Outcome(rig.test, rig.messages), expected);
    }
}

// The sample number of the first frame seen becomes the start sample, and it is announced in the
// second message.
TEST(KeyTestSets, TheFirstFrameLookedAtIsTheStartAndIsSaid)
{
    KeyTestRig rig({3});
    // One set of three samples, numbered 3200 to 3202. Their difference values are left at their
    // defaults.
    rig.set->sampleCount = 3;
    for (int j = 0; j < 3; ++j)
        rig.set->sampleNumbers[j] = uint32_t(3200 + j);
    rig.test.OnSampleSet(*rig.set, rig.keyMap, rig.messages);
    EXPECT_EQ(rig.test.StartSample(), 3200);
    ASSERT_GE(rig.messages.size(), 2u);
    EXPECT_EQ(rig.messages[1].text, "测试起点：第 3200 个样本");
    // A new start forgets it until its first frame.
    rig.test.Start();
    EXPECT_EQ(rig.test.StartSample(), -1);
}
