/*
 * Computes the noise spectra of a recorded data file's keys offline by replaying its frames
 * through the same LiveSpectrum that a live run uses. ComputeDataFileSpectrum opens the file with
 * DataFileReader and maps each requested channel number to a reader slot. It then reads block
 * after block, packs only the frames whose sample numbers lie in the range into a second
 * SampleSet, and feeds each non-empty one to LiveSpectrum. At the end it asks LiveSpectrum for the
 * spectra and puts them back in the order the keys were asked for.
 */
#include "DataFileSpectrum.h"

#include "LiveSpectrum.h"

#include "acquisition/DataFileReader.h"
#include "model/SampleSet.h"

#include <QStringList>

#include <memory>

namespace {

QString ChannelName(int channel)
{
    // Both the file's channels and the requested keys go through this name, so a key is found by
    // its number and the error text lists the same names.
    return QStringLiteral("TK%1").arg(channel);
}

} // namespace

bool ComputeDataFileSpectrum(const QString &path, const DataFileSpectrumOptions &options,
                             DataFileSpectrumResult *result, QString *error)
{
    DataFileReader reader;
    switch (reader.Open(path)) {
    case DataFileReader::OpenResult::Opened:
        break;
    case DataFileReader::OpenResult::CannotOpen:
        *error = reader.OpenFailure();
        return false;
    case DataFileReader::OpenResult::NoTimeColumn:
        *error = QStringLiteral("the first line has no TIME column: not a data file");
        return false;
    }

    // The keySlots of the keys asked for, in the order asked.
    std::vector<int> keySlots;
    QStringList inFile;
    for (int s = 0; s < reader.ChannelCount(); ++s)
        inFile << ChannelName(reader.ChannelNumbers()[s]);
    if (options.keys.isEmpty()) {
        for (int s = 0; s < reader.ChannelCount(); ++s)
            keySlots.push_back(s);
    } else {
        for (int channel : options.keys) {
            // indexOf returns the first matching slot, so a key asked for twice takes that slot
            // twice and its spectrum appears twice in the result.
            const int s = int(inFile.indexOf(ChannelName(channel)));
            if (s < 0) {
                *error = QStringLiteral("%1 is not in the file; it has %2")
                             .arg(ChannelName(channel), inFile.isEmpty() ? QStringLiteral("no channel") : inFile.join(", "));
                return false;
            }
            keySlots.push_back(s);
        }
    }

    // The frames of the range go through the same history as a live run's,
    // with only the keys asked for shown.
    auto block = std::make_unique<SampleSet>();
    auto inRange = std::make_unique<SampleSet>();
    reader.ApplyChannelList(*block);
    reader.ApplyChannelList(*inRange);
    inRange->compareValue = options.touchLevel;
    uint32_t mask = 0;
    for (int s : keySlots)
        mask |= 1u << (reader.ChannelNumbers()[s] % 32);
    inRange->displayMask.store(mask);
    LiveSpectrum live;
    // False because a recording carries no device thresholds, as for a replay.
    live.StartRun(false);
    uint64_t frames = 0;
    for (;;) {
        const int n = reader.ReadBlock(*block);
        int k = 0;
        for (int j = 0; j < n; ++j) {
            const int64_t sample = int64_t(block->sampleNumbers[j]);
            // A negative bound leaves that side open. For example, from 100 and to -1 keeps every
            // sample number from 100 on.
            if ((options.from >= 0 && sample < options.from) || (options.to >= 0 && sample > options.to))
                continue;
            // Kept frames are packed at the front of inRange, and k counts them.
            inRange->sampleNumbers[k] = block->sampleNumbers[j];
            for (int s = 0; s < block->channelCount; ++s) {
                inRange->baseValues[s][k] = block->baseValues[s][j];
                inRange->currentValues[s][k] = block->currentValues[s][j];
                inRange->differenceValues[s][k] = block->differenceValues[s][j];
            }
            ++k;
        }
        inRange->sampleCount = k;
        // A block with no frame in the range is skipped, but reading goes on until the reader is
        // at its end.
        if (k > 0)
            live.OnSampleSet(*inRange);
        frames += uint64_t(k);
        if (reader.AtEnd())
            break;
    }
    if (frames == 0) {
        *error = QStringLiteral("no frame in the range of sample numbers asked for");
        return false;
    }

    result->inHertz = options.rate > 0;
    result->rate = result->inHertz ? options.rate : 1.0;
    result->frames = frames;
    // Capped at points: 10000 frames in range with points 4096 gives 4096 used.
    result->framesUsed = std::min<uint64_t>(frames, uint64_t(options.points));
    // In the order asked (the history gives them in the file's order).
    const std::vector<KeySpectrum> spectra = live.Compute(options.points, result->rate);
    result->keys.clear();
    // For each requested slot, the matching channel's spectrum is picked out of the history's
    // file-order list.
    for (int s : keySlots) {
        const int channel = reader.ChannelNumbers()[s];
        for (const KeySpectrum &k : spectra)
            if (k.channel == channel)
                result->keys.push_back(k);
    }
    return true;
}
