#pragma once

#include "SampleSet.h"

// Where the frame parser and the reader thread deliver. The debugging page
// implements it. All calls come from the reader thread; to reach widgets, wrap
// the page's sink in a BlockingSinkAdapter, which runs the user-interface calls
// on the user-interface thread while the reader waits.
//
// Per chunk that yields at least one frame, in this order:
//   RebuildChannelPanel (only when the panel-refresh flag is set, once per run),
//   RecordSampleSet, DeliverToViews (when DisplayOn), DeliverToKeyTest (when
//   KeyTestRunning).
// At the end of a live run, after its last chunk: AcquisitionEnd, exactly once.
//
// The sample set reference is valid only during the call; copy what you keep.
class SampleSink
{
public:
    virtual ~SampleSink() = default;

    // Captions, check marks, swatches, key test button and key combos. Called
    // before anything else sees the run's first sample set.
    virtual void RebuildChannelPanel(const SampleSet &set) = 0;
    // A replay's channel panel: the channel check boxes only (captions and
    // check marks), once the file's header gave the channel list.
    virtual void ShowReplayChannels(const SampleSet &set) { (void)set; }
    // The recording hook. Runs on the reader thread even behind the adapter,
    // so that writing a file never holds up the user-interface thread; the
    // implementation checks its own recording target (under its lock).
    virtual void RecordSampleSet(const SampleSet &set) = 0;
    // The page's switches; answered on the reader thread (atomics).
    virtual bool DisplayOn() const = 0;
    virtual bool KeyTestRunning() const = 0;
    // The sample set for the waveform view, then the table view.
    virtual void DeliverToViews(const SampleSet &set) = 0;
    // Several sets for the views at once, in order (a replay hands them over
    // in blocks, see SampleSetBatcher): the same as DeliverToViews for each.
    virtual void DeliverBatchToViews(const SampleSet *sets, int count)
    {
        for (int i = 0; i < count; ++i)
            DeliverToViews(sets[i]);
    }
    virtual void DeliverToKeyTest(const SampleSet &set) = 0;
    // The live run has ended; forwarded to both views.
    virtual void AcquisitionEnd() = 0;
};
