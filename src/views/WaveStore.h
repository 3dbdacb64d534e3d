#pragma once

#include "FrameHistory.h"
#include "SeriesHistory.h"

#include <array>
#include <cstdint>
#include <memory>

struct SampleSet;

// What the waveform view holds: the series table of 96 entries (kind x 32 + slot;
// kind 0 base, 1 current, 2 difference) with each series' chart, colour and
// the frames it shows. The frames themselves (values and sample numbers) are
// in a FrameHistory, which the table view may share. It applies sample sets,
// the display mask, the layout switch and the two displays; drawing is elsewhere.
// A series whose channel is outside the display mask is kept, and goes on
// taking points, but is not drawn: the key shows again with its history.
class WaveStore
{
public:
    WaveStore();
    ~WaveStore();
    WaveStore(const WaveStore &) = delete;
    WaveStore &operator=(const WaveStore &) = delete;

    // Reads and stores frames in `frames` from now on; only while no series exists.
    void ShareFrames(std::shared_ptr<FrameHistory> frames);
    const std::shared_ptr<FrameHistory> &frames() const { return m_frames; }

    static constexpr int kSeriesCount = 96;
    static constexpr uint64_t kScrollingPoints = 1000;

    struct Series
    {
        uint64_t id = 0;  // unique within the program run; 0: the entry is empty
        int chart = 0;    // 0 base, 1 current, 2 difference chart
        int colour = 0;   // index into the channel colour table
        int channel = 0;  // channel number of its slot in the newest sample set
        std::unique_ptr<SeriesHistory> history;
    };

    // Adds the sample set's points: missing series are made, a pending
    // relocation renews every series, and the scrolling display keeps the
    // newest 1000 points of each series. The set's display mask becomes the
    // one the series are drawn by.
    void AddSampleSet(const SampleSet &set);
    // Removes every series; the next sample set makes fresh ones.
    void RemoveAllSeries();

    // Combined layout (false) or split layout (true); a change takes effect on
    // the series with the next sample set.
    void SetSplit(bool split);
    bool split() const { return m_split; }
    bool relocationPending() const { return m_relocationPending; }

    // 0: compressed display (keeps everything); nonzero: scrolling display.
    void SetDisplayMode(int mode) { m_displayMode = mode; }
    int displayMode() const { return m_displayMode; }

    const Series &series(int entry) const { return m_series[entry]; }
    // The display mask changed between sample sets (bit: channel number mod 32).
    void SetShownMask(uint32_t mask) { m_shownMask = mask; }
    uint32_t shownMask() const { return m_shownMask; }
    // True when the entry holds a series and its channel is shown.
    bool drawn(int entry) const
    {
        const Series &s = m_series[entry];
        return s.id != 0 && ((m_shownMask >> (s.channel % 32)) & 1u);
    }
    // The frames, whose indexes the series' stretches refer to.
    const FrameHistory &timeline() const { return *m_frames; }
    int SeriesCountOnChart(int chart) const;

    // Bytes of the frames and the series held.
    uint64_t bytes() const;

private:
    void makeSeries(int entry);
    void attach();
    void releaseUnneeded();

    std::array<Series, kSeriesCount> m_series;
    std::shared_ptr<FrameHistory> m_frames;
    int m_reader = 0;
    bool m_split = false;
    bool m_relocationPending = false;
    int m_displayMode = 0;
    uint32_t m_shownMask = 0xFFFFFFFFu;
};
