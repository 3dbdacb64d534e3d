#pragma once

#include "KeyTestRun.h"

#include <QString>
#include <QVector>

#include <vector>

// The key test run on a recorded data file instead of a live run: the file's
// frames are handed to the same KeyTestRun one by one. A recording carries no device thresholds, compare value or minimum
// threshold; the last two default to those of frame type 2.
struct OfflineKeyTestOptions
{
    QVector<int> keys;      // channel numbers in test order; empty: every channel of the file
    int percent = 40;       // the suggestion's percentage: 40, 50 or 60
    int32_t compareValue = 30;
    int32_t minimumThreshold = 30;
};

struct OfflineKeyTestResult
{
    std::vector<KeyTestMessage> messages;
    QVector<int> keyChannels; // the channel of each key, in test order
    QVector<int> untested;    // channels of keys the file ended before
    uint64_t frames = 0;
    bool finished = false;    // every key was tested
};

// Runs `test` over the file. Returns false with `error` set when the file
// cannot be read or a requested channel is not in it ("TK9 is not in the
// file; it has TK3, TK8"); otherwise the test holds the results (also when
// the file ended early: `untested` then names the keys it could not test).
bool OfflineKeyTestRun(const QString &path, const OfflineKeyTestOptions &options, KeyTestRun &test,
                       OfflineKeyTestResult *result, QString *error);
