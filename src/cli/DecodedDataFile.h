#pragma once

#include "CliOutput.h"

#include "acquisition/RunFlags.h"

#include <QString>

#include <memory>

class DataFileSink;
class FrameParser;
struct SampleSet;

// The data file that decode and runs export write from link bytes: the output
// file (whole or not at all), its sink, the chip catalogue for frame types
// above 3 and a parser with the live run's rules feeding the sink.
class DecodedDataFile
{
public:
    explicit DecodedDataFile(const QString &path);
    ~DecodedDataFile();

    // Opens the output file (saying why it cannot be) and sets up the rest.
    bool Open();
    FrameParser &Parser() { return *m_parser; }
    const SampleSet &Set() const { return *m_set; }
    const DataFileSink &Sink() const { return *m_sink; }
    OutputFile &File() { return m_out; }
    const QString &Path() const { return m_path; }

private:
    QString m_path;
    OutputFile m_out;
    std::unique_ptr<SampleSet> m_set;
    RunFlags m_flags;
    std::unique_ptr<DataFileSink> m_sink;
    std::unique_ptr<FrameParser> m_parser;
};
