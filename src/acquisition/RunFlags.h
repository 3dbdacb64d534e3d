#pragma once

// Flags held by the debugging page next to the sample set. Written by the
// user-interface thread only while no run is active, and by the reader thread
// during a run, so they need no lock.
struct RunFlags
{
    // Set when a live run starts: the next frame found decides the run's type.
    bool firstFrame = false;
    // Set when a live run starts and when a replay ends; cleared once the
    // channel panel has been rebuilt for the run.
    bool panelRefresh = true;
};
