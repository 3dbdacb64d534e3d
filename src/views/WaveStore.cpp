/*
 * Keeps the series table in step with incoming sample sets, while the frames live in a
 * FrameHistory that the store reads through a registered reader. AddSampleSet offers the set's
 * frames to the history and makes or remakes series as needed. It then appends the new points to
 * each series, trims them in the scrolling display and releases the frames no series still needs.
 * The reader callback drops frames from every series when the history discards them, so the reader
 * is removed before the history is swapped or the store is destroyed.
 */
#include "WaveStore.h"

#include "model/SampleSet.h"

#include <algorithm>

namespace {
// Starts at 1 so that id 0 keeps meaning an empty entry.
uint64_t g_nextSeriesId = 1;
}

WaveStore::WaveStore() : m_frames(std::make_shared<FrameHistory>())
{
    attach();
}

WaveStore::~WaveStore()
{
    m_frames->RemoveReader(m_reader);
}

void WaveStore::attach()
{
    // Frames dropped for the memory budget leave every series at once.
    m_reader = m_frames->AddReader([this](uint64_t newBegin) {
        for (Series &s : m_series)
            if (s.id != 0)
                s.history->dropFramesBefore(newBegin);
    });
}

void WaveStore::ShareFrames(std::shared_ptr<FrameHistory> frames)
{
    // Emptying the table first lets releaseUnneeded give back every frame this reader held in the
    // old history, before the reader leaves it.
    RemoveAllSeries();
    m_frames->RemoveReader(m_reader);
    m_frames = std::move(frames);
    attach();
}

void WaveStore::makeSeries(int entry)
{
    // Example: entry 35 is kind 1, slot 3. Split, it goes to chart 1 with colour 3; combined, it
    // goes to chart 0 with colour 35.
    const int kind = entry / 32, slot = entry % 32;
    Series &s = m_series[entry];
    s = Series{};
    if (m_split) {
        s.chart = kind;
        s.colour = slot;
    } else {
        if (kind == 2)
            return; // the combined layout draws no differences
        s.chart = 0;
        s.colour = entry;
    }
    s.id = g_nextSeriesId++;
    s.history = std::make_unique<SeriesHistory>(*m_frames, kind, slot);
}

void WaveStore::AddSampleSet(const SampleSet &set)
{
    const int n = std::clamp(set.sampleCount, 0, SampleSet::kMaxSamples);
    const int c = std::clamp(int(set.channelCount), 0, SampleSet::kMaxChannels);
    const uint64_t at = m_frames->Offer(m_reader, set);
    m_shownMask = set.displayMask.load(std::memory_order_relaxed);

    for (int kind = 0; kind < 3; ++kind) {
        for (int slot = 0; slot < c; ++slot) {
            const int entry = kind * 32 + slot;
            Series &s = m_series[entry];
            // The pending flag is cleared only after both loops. This way each entry for a slot
            // below the set's channel count is remade under the new layout, in all three kinds.
            if (s.id == 0 || m_relocationPending)
                makeSeries(entry);
            if (s.id == 0)
                continue;
            s.channel = set.channelNumbers[slot];
            s.history->append(n, at);
            // Example: with 1000 kept, a series that holds 1128 points after appending drops its
            // oldest 128.
            if (m_displayMode != 0 && s.history->count() > kScrollingPoints)
                s.history->removeFirst(s.history->count() - kScrollingPoints);
        }
    }
    m_relocationPending = false;
    releaseUnneeded();
}

void WaveStore::releaseUnneeded()
{
    // Frames older than every series' first point are no longer needed here.
    uint64_t needed = m_frames->end();
    // With no series left, needed stays at the end, so every frame this reader held is released.
    for (const Series &s : m_series)
        if (s.id != 0)
            needed = std::min(needed, s.history->firstTimelineIndex(m_frames->end()));
    m_frames->Release(m_reader, needed);
}

void WaveStore::RemoveAllSeries()
{
    for (Series &s : m_series)
        s = Series{};
    releaseUnneeded();
}

void WaveStore::SetSplit(bool split)
{
    m_split = split;
    m_relocationPending = true;
}

int WaveStore::SeriesCountOnChart(int chart) const
{
    return int(std::count_if(m_series.begin(), m_series.end(),
                             [chart](const Series &s) { return s.id != 0 && s.chart == chart; }));
}

uint64_t WaveStore::bytes() const
{
    uint64_t total = m_frames->bytes();
    for (const Series &s : m_series)
        if (s.id != 0)
            total += s.history->bytes();
    return total;
}
