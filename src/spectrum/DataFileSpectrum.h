#pragma once

#include "NoiseSpectrum.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <vector>

// The noise spectrum of a recorded data file's keys, as the debugging page
// computes it live: the last `points` frames of the range, touches left out.
struct DataFileSpectrumOptions
{
    QVector<int> keys;   // channel numbers; empty: every channel of the file
    int points = 4096;   // 1024, 4096 or 16384
    int64_t from = -1;   // first sample number of the range; -1: the file's first
    int64_t to = -1;     // last sample number of the range; -1: the file's last
    double rate = 0;     // frames per second; 0: frequencies in cycles per frame
    // A recording holds no device thresholds: touches are judged at this
    // level, the compare value the offline key test takes.
    int32_t touchLevel = 30;
};

struct DataFileSpectrumResult
{
    double rate = 1;           // frames per unit of frequency
    bool inHertz = false;      // false: frequencies are in cycles per frame
    uint64_t frames = 0;       // frames in the range
    uint64_t framesUsed = 0;   // of those, the last `points` or fewer
    std::vector<KeySpectrum> keys;
};

// False with `error` set when the file cannot be read, a key is not in it or
// the range holds no frame.
bool ComputeDataFileSpectrum(const QString &path, const DataFileSpectrumOptions &options,
                             DataFileSpectrumResult *result, QString *error);
