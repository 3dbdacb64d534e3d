#pragma once

#include <QByteArray>
#include <QString>

struct SampleSet;

// Records sample sets into a data file: comma-separated text in UTF-16
// little-endian without a byte order mark, CR LF line ends. The header
// "TIME,TKnn_R,TKnn_B,TKnn_D,..." is written only when the file did not exist
// or was empty;
// then one line per frame: the sample number, and per slot the base value,
// the current value (both unsigned) and the difference (signed).
//
// The file is opened and closed once per sample set, so a crash loses at most
// the set being written. One writer per thread; it keeps its line buffer
// between calls so that recording allocates nothing per set once warmed up.
class DataFileWriter
{
public:
    // Appends the set's frames to the file at `path`, creating it with the
    // header for the set's channel list when it did not exist or was empty
    // (an existing file with content gets no header). Returns false
    // when the set could not be recorded (the file cannot be opened, or the
    // disk refused the bytes); the file is then left as it was before the
    // call, so the next set can try again without a torn line in between;
    // `reason` then says why.
    bool Append(const QString &path, const SampleSet &set, QString *reason = nullptr);

    // The text a call appends, as UTF-16LE bytes: the header line (when
    // `withHeader`) followed by one line per held frame.
    static void Format(const SampleSet &set, bool withHeader, QByteArray &out);

private:
    QByteArray m_buffer;
};
