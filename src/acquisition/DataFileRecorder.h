#pragma once

#include "DataFileWriter.h"

#include <QString>

#include <cstdint>

struct SampleSet;

// The debugging page's recording on the reader thread: each set is appended
// to the data file, and a set the file refuses (a full disk, a file swapped
// for a pipe) is counted as lost. The first refusal after sets went in is
// returned as the text to show, so a disk that stays full is said once, not
// once per set; the next sets keep trying.
class DataFileRecorder
{
public:
    // Empty when the set went in or the failure was already said.
    QString Record(const QString &path, const SampleSet &set);

private:
    DataFileWriter m_writer;
    bool m_failing = false;
};

// Why a file chosen to record into cannot be: a pipe, a device, a folder or a
// dangling link in its place (a new name or a regular file is fine). Empty
// when it can.
QString RecordingTargetRefusal(const QString &path);
