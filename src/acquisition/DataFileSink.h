#pragma once

#include "model/SampleSink.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>

class QIODevice;

// A sink with no window behind it: every sample set the parser delivers is
// written to a device in the data file format (the header before the first
// set), and nothing else happens (no views, no key test). Each set is one
// write, so an unbuffered file holds everything received at any moment.
// Called on the reader thread; the counters may be read from any thread.
class DataFileSink : public SampleSink
{
public:
    // `frameLimit` > 0: frames past that many are not written.
    explicit DataFileSink(QIODevice &device, uint64_t frameLimit = 0);

    void RebuildChannelPanel(const SampleSet &) override {}
    void RecordSampleSet(const SampleSet &set) override;
    bool DisplayOn() const override { return false; }
    bool KeyTestRunning() const override { return false; }
    void DeliverToViews(const SampleSet &) override {}
    void DeliverToKeyTest(const SampleSet &) override {}
    void AcquisitionEnd() override { m_ended.store(true); }

    // Frames written so far.
    uint64_t Frames() const { return m_frames.load(); }
    bool LimitReached() const { return m_limit > 0 && Frames() >= m_limit; }
    // True once a write failed; nothing more is written then. A file device
    // is cut back to its last whole line.
    bool WriteFailed() const { return m_failed.load(); }
    // The run announced its end (after its last set).
    bool Ended() const { return m_ended.load(); }

private:
    QIODevice &m_device;
    uint64_t m_limit;
    QByteArray m_buffer;
    bool m_headerWritten = false;
    std::atomic<uint64_t> m_frames{0};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_ended{false};
};
