#pragma once

#include "model/SampleSet.h"
#include "keytest/KeyTestRun.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// Feeds a KeyTestRun with sample sets of a run whose channels and values the test
// chooses: key k + 1 is the channel of slot k unless the key map is changed.
struct KeyTestRig
{
    std::unique_ptr<SampleSet> set = std::make_unique<SampleSet>();
    KeyTestRun::KeyMap keyMap{};
    KeyTestRun test;
    std::vector<KeyTestMessage> messages;
    bool finished = false;

    explicit KeyTestRig(const std::vector<int> &channels, uint16_t deviceThreshold = 50, int32_t compareValue = 30,
                        int32_t minimumThreshold = 30)
    {
        keyMap.fill(-1);
        set->channelCount = uint8_t(channels.size());
        for (size_t s = 0; s < channels.size(); ++s) {
            set->channelNumbers[s] = uint8_t(channels[s]);
            set->deviceThresholds[s] = deviceThreshold;
            keyMap[s] = channels[s];
        }
        set->compareValue = compareValue;
        set->minimumThreshold = minimumThreshold;
        test.Start();
    }

    // n samples in sets of at most 128; value(slot, i) with i counted over the n.
    void feed(int n, const std::function<int16_t(int slot, int i)> &value)
    {
        for (int done = 0; done < n;) {
            const int count = std::min(n - done, SampleSet::kMaxSamples);
            set->sampleCount = count;
            for (int j = 0; j < count; ++j)
                for (int s = 0; s < set->channelCount; ++s)
                    set->differenceValues[s][j] = value(s, done + j);
            finished |= test.OnSampleSet(*set, keyMap, messages);
            done += count;
        }
    }
    // n samples of v on one slot, 0 on the others.
    void feedOn(int slot, int16_t v, int n)
    {
        feed(n, [=](int s, int) { return s == slot ? v : int16_t(0); });
    }
    void quietNoise() { feedOn(0, 0, KeyTestRun::kNoiseSamples); }
    // One press of exactly 128 samples of v, then the 150 samples of a release.
    void pressAndRelease(int slot, int16_t v)
    {
        feedOn(slot, v, KeyTestRun::kPressStreak);
        feedOn(slot, 0, KeyTestRun::kReleaseStreak);
    }
    // One attempt that sees no press: 2500 quiet samples, then the release.
    void missAndRelease(int slot)
    {
        feedOn(slot, 0, KeyTestRun::kAttemptSamples);
        feedOn(slot, 0, KeyTestRun::kReleaseStreak);
    }

    QStringList texts() const
    {
        QStringList out;
        for (const KeyTestMessage &m : messages)
            out << m.text;
        return out;
    }
    const KeyTestCell &cell(int row, int column) const { return test.Rows().at(row).at(column); }
};
