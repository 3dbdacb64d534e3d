#pragma once

#include "KeyTestRun.h"

#include <QString>
#include <QVector>

#include <vector>

// The key test run on a recorded data file or a live run's journal instead of
// a live run: the frames are handed to the same KeyTestRun one by one. A data
// file carries no device thresholds, compare value, minimum threshold or frame
// rate; the middle two default to those of frame type 2, the rate to not
// known. A journal's frames carry all of them as the device sent them, and it
// knows its own rate; the options' compare value and minimum do not apply to it.
struct OfflineKeyTestOptions
{
    QVector<int> keys;      // channel numbers in test order; empty: every channel of the file
    int percent = 40;       // the suggestion's percentage: 40, 50 or 60
    int32_t compareValue = 30;
    int32_t minimumThreshold = 30;
    // Sample number of the first frame to test (the live test's start, which
    // its dialog and report state); -1: the file's first frame.
    int64_t fromSample = -1;
    // The recording's frame rate, which a data file does not carry: the
    // limits are those of a live test at this rate (KeyTestPacing); 0 or
    // less: not known, the counts of 100 frames/s.
    double framesPerSecond = 0;
};

// A noise measurement that held a press: the recording began with a key
// pressed, or the live test started later than the recording.
struct PressInNoiseWindow
{
    // A stretch of this many frames (at 100 frames/s, scaled with the
    // pacing) above the compare value is a press, not noise.
    static constexpr int kFrames = 16;
    int channel = -1; // -1: the noise window was quiet
    int64_t sample = -1; // sample number of the stretch's first frame
};

struct OfflineKeyTestResult
{
    std::vector<KeyTestMessage> messages;
    QVector<int> keyChannels; // the channel of each key, in test order
    QVector<int> untested;    // channels of keys the file ended before
    uint64_t frames = 0;      // the file's frames, all of them
    int64_t startSample = -1; // sample number of the first frame tested
    PressInNoiseWindow pressInNoise;
    bool finished = false;    // every key was tested
    double framesPerSecond = 0; // the rate the limits were scaled from (a journal's own)
    int32_t frameType = -1;   // a journal's frame type and chip identifier; -1 a data file
    int32_t chipId = -1;
};

// The channels of keys 1 to `keys` in a key map, the order an offline test
// of the page's recording takes; empty (the file's own order) when the map
// is not complete or names a channel twice.
QVector<int> KeyOrderFromKeyMap(const KeyTestRun::KeyMap &keyMap, int keys);

// What the offline test says of a press in its noise window, naming the
// channel, the sample and how to start where the live test did.
QString PressInNoiseWindowText(const PressInNoiseWindow &press);

// Runs `test` over the file. Returns false with `error` set when the file
// cannot be read, a requested channel is not in it ("TK9 is not in the
// file; it has TK3, TK8") or no frame has the sample number `fromSample` or a
// later one; otherwise the test holds the results (also when
// the file ended early: `untested` then names the keys it could not test).
bool OfflineKeyTestRun(const QString &path, const OfflineKeyTestOptions &options, KeyTestRun &test,
                       OfflineKeyTestResult *result, QString *error);
