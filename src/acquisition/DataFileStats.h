#pragma once

#include <QString>
#include <QVector>

#include <bitset>
#include <cstdint>

struct SampleSet;

// What a data file holds, per channel: how many frames, the minimum, maximum
// and mean of the base, current and difference values, and the noise: the
// smallest peak-to-peak spread of the difference values over any 128
// consecutive frames (the quietest window; over all frames when there are
// fewer than 128). Lines that do not hold the header's fields are counted
// (frames, misfitLines) but left out of every per-channel figure: their
// values are guesses of the reader.
struct DataFileStats
{
    static constexpr int kNoiseWindow = 128;

    struct Series
    {
        int32_t minimum = 0;
        int32_t maximum = 0;
        double mean = 0;
    };
    struct Channel
    {
        int channel = 0; // channel number (TKnn)
        uint64_t frames = 0; // the frames its figures are made of
        Series base, current, difference;
        int32_t noisePeakToPeak = 0;
        uint64_t noiseWindowStart = 0; // index of the window's first frame in the file
        uint64_t noiseWindowFrames = 0; // frames in the window (misfit lines in it not counted)
    };

    uint64_t frames = 0; // every data line
    int headerFields = 0;
    uint64_t misfitLines = 0; // data lines without exactly the header's fields
    QVector<Channel> channels;
};

// Accumulates sample sets in constant memory per channel.
class DataFileStatsAccumulator
{
public:
    DataFileStatsAccumulator();
    ~DataFileStatsAccumulator();
    DataFileStatsAccumulator(const DataFileStatsAccumulator &) = delete;
    DataFileStatsAccumulator &operator=(const DataFileStatsAccumulator &) = delete;

    // The channel list of the first set is the list for every later one. The
    // rows marked in `leaveOut` count as frames but not in the figures.
    void Add(const SampleSet &set, const std::bitset<128> &leaveOut = {});
    DataFileStats Result() const;

private:
    struct State;
    State *m_state;
};

// Reads the data file through DataFileReader and accumulates it. On failure
// returns false with `error` set ("cannot be opened", "... no TIME column").
bool ComputeDataFileStats(const QString &path, DataFileStats *stats, QString *error);
