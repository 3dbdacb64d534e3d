/*
 * Records everything a parser or run hands to a SampleSink so that tests can check it afterwards.
 * Each override logs an event name under one mutex, and rebuild, views and end also note the
 * calling thread. DeliverToViews turns each sample into a DeliveredFrame that holds its values
 * across channels. The display and key-test switches are atomics the test sets before a run. The
 * getters return copies taken under the lock, so the test thread can read while another thread
 * delivers.
 */
#pragma once

#include "model/SampleSet.h"
#include "model/SampleSink.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// One frame as the views received it.
struct DeliveredFrame
{
    uint32_t sampleNumber = 0;
    // Each vector has one entry per channel, in the set's channel order.
    std::vector<uint16_t> base;
    std::vector<uint16_t> current;
    std::vector<int16_t> difference;
};

// A sink that records every call, from whichever thread it comes.
class RecordingSink : public SampleSink
{
public:
    // These are atomics because the delivering thread reads them through DisplayOn and
    // KeyTestRunning without taking the lock.
    std::atomic<bool> displayOn{true};
    std::atomic<bool> keyTestRunning{false};

    void RebuildChannelPanel(const SampleSet &set) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("rebuild");
        // The list is replaced on each call, so it holds the channels of the latest rebuild.
        channels.assign(set.channelNumbers, set.channelNumbers + set.channelCount);
        threads.push_back(QThread::currentThread());
    }
    void RecordSampleSet(const SampleSet &set) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("record");
        recordedFrames += set.sampleCount;
    }
    bool DisplayOn() const override { return displayOn.load(); }
    bool KeyTestRunning() const override { return keyTestRunning.load(); }
    void DeliverToViews(const SampleSet &set) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("views");
        threads.push_back(QThread::currentThread());
        sampleCounts.push_back(set.sampleCount);
        // Value arrays are indexed [channel][sample], so each sample gathers column s across all
        // channels.
        for (int s = 0; s < set.sampleCount; ++s) {
            DeliveredFrame f;
            f.sampleNumber = set.sampleNumbers[s];
            for (int c = 0; c < set.channelCount; ++c) {
                f.base.push_back(set.baseValues[c][s]);
                f.current.push_back(set.currentValues[c][s]);
                f.difference.push_back(set.differenceValues[c][s]);
            }
            frames.push_back(f);
        }
    }
    void DeliverToKeyTest(const SampleSet &) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("keytest");
    }
    void AcquisitionEnd() override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("end");
        threads.push_back(QThread::currentThread());
    }

    std::vector<DeliveredFrame> Frames() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return frames;
    }
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
    int Count(const std::string &event) const
    {
        std::lock_guard<std::mutex> guard(lock);
        int n = 0;
        // The bool comparison adds 0 or 1.
        for (const auto &e : events)
            n += e == event;
        return n;
    }

    // The mutex is mutable so that the const getters can lock it.
    mutable std::mutex lock;
    std::vector<std::string> events;
    std::vector<DeliveredFrame> frames;
    std::vector<int> sampleCounts;
    std::vector<uint8_t> channels;
    std::vector<QThread *> threads;
    int recordedFrames = 0;
};
