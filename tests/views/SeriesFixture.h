#pragma once

#include "model/SampleSet.h"
#include "views/DecimateSeries.h"
#include "views/FrameHistory.h"
#include "views/SeriesHistory.h"

#include <algorithm>
#include <memory>
#include <vector>

// One series over its own frame history: the X values and values of kind
// `kind` for channel slot 0, appended in sample sets of at most 128 frames.
struct SeriesFixture
{
    FrameHistory timeline;
    SeriesHistory series;

    explicit SeriesFixture(int kind = 0) : series(timeline, kind, 0), m_kind(kind) {}

    template <class T> void add(const std::vector<uint32_t> &xs, const std::vector<T> &ys)
    {
        auto set = std::make_unique<SampleSet>();
        set->channelCount = 1;
        for (size_t done = 0; done < xs.size();) {
            const int n = int(std::min<size_t>(xs.size() - done, SampleSet::kMaxSamples));
            set->sampleCount = n;
            for (int j = 0; j < n; ++j) {
                set->sampleNumbers[j] = xs[done + size_t(j)];
                const int v = int(ys[done + size_t(j)]);
                set->baseValues[0][j] = m_kind == 0 ? uint16_t(v) : 0;
                set->currentValues[0][j] = m_kind == 1 ? uint16_t(v) : 0;
                set->differenceValues[0][j] = m_kind == 2 ? int16_t(v) : 0;
            }
            series.append(n, timeline.Append(*set));
            done += size_t(n);
        }
    }

private:
    int m_kind;
};

// The same points in the same order, exactly.
inline bool SamePoints(const std::vector<ScreenPoint> &a, const std::vector<ScreenPoint> &b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
                      [](const ScreenPoint &p, const ScreenPoint &q) { return p.x == q.x && p.y == q.y; });
}
