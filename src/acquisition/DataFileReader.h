#pragma once

#include <QString>

#include <bitset>
#include <cstdint>
#include <memory>

class QIODevice;
struct SampleSet;

// Reads a data file back (UTF-16LE text, as DataFileWriter writes it) in
// blocks of up to 128 lines, straight into a sample set. Streaming: a fixed
// read buffer, no allocation per line, any file size and any line length.
//
// The first line must contain "TIME"; the channel list is every channel c from
// 0 to 31 for which that line contains "TK%02d_B,", in ascending order, so the
// column order of the file does not matter and channels above 31 are not seen.
//
// Each later line is one frame. Fields are split at commas; a number is read as
// optional leading white space, an optional sign and decimal digits, stopping at
// the first other character; a field without digits reads 0. The sample number
// keeps 32 bits, the values are cut to 16. A line with too few fields: once no
// comma is left, a base or current field reads 0 and a difference field (like
// the sample number) reads the rest of the line. Extra fields are ignored.
// Lines end at LF; a last line without one still counts.
class DataFileReader
{
public:
    enum class OpenResult { Opened, CannotOpen, NoTimeColumn };

    DataFileReader();
    ~DataFileReader();

    // Opens the file and reads its first line. Anything but a regular file is
    // refused before it is opened (OpenUserFileForReading).
    OpenResult Open(const QString &path);
    // The same from a device that is already open for reading (not owned; it
    // must outlive the reading).
    OpenResult Open(QIODevice &device);
    void Close();
    // After CannotOpen: why, in words.
    QString OpenFailure() const { return m_openFailure; }

    int ChannelCount() const { return m_channelCount; }
    const uint8_t *ChannelNumbers() const { return m_channelNumbers; }
    // Fields of the first line (commas + 1): what every data line should hold.
    int HeaderFieldCount() const { return m_headerFields; }
    // Sets the sample set's channel count and channel numbers from the header.
    void ApplyChannelList(SampleSet &set) const;

    // Reads up to 128 lines into the set (sample numbers, base, current and
    // difference values of the header's slots) and sets its sample count,
    // which is returned. A block ends after 128 lines, or when a read finds
    // the end of the file: only then is AtEnd() true. So a file of exactly 128
    // lines reads as 128 and then 0, like any reader that learns of the end
    // by failing to read a further line.
    int ReadBlock(SampleSet &set);
    bool AtEnd() const { return m_atEnd; }

    // Lines read as frames so far, and how many of them did not hold exactly
    // the header's number of fields (they were read by the rules above).
    uint64_t FramesRead() const { return m_framesRead; }
    // Bytes taken from the file so far (those waiting in the buffer not
    // counted), and the file's size (0 when it cannot be told): the progress
    // of a replay.
    int64_t BytesConsumed() const;
    int64_t SizeInBytes() const;
    uint64_t MisfitLines() const { return m_misfitLines; }
    // Which rows of the last block were such lines.
    const std::bitset<128> &MisfitRows() const { return m_misfitRows; }

private:
    bool Refill();
    OpenResult ReadHeader();
    void FinishField(SampleSet &set, int field, uint32_t value);
    uint32_t FieldValue() const { return m_negative ? 0u - m_value : m_value; }
    void FinishLine(SampleSet &set);

    std::unique_ptr<QIODevice> m_ownedDevice;
    QIODevice *m_device = nullptr;
    std::unique_ptr<char[]> m_buffer;
    int m_begin = 0; // next unread byte
    int m_end = 0;   // end of the bytes read
    bool m_atEnd = false;

    int m_channelCount = 0;
    uint8_t m_channelNumbers[32] = {};
    int m_headerFields = 0;
    uint64_t m_framesRead = 0;
    uint64_t m_misfitLines = 0;
    std::bitset<128> m_misfitRows;
    QString m_openFailure;

    // The line being read.
    int m_field = 0;        // index of the field being read (= commas seen)
    int m_phase = 0;        // 0 leading white space, 1 after a sign, 2 digits, 3 done
    bool m_negative = false;
    uint32_t m_value = 0;
    bool m_lineStarted = false;
};
