/*
 * Builds the decode pipeline once the output file opens: a sink on the file's device, the chip
 * catalogue, then a parser that fills the SampleSet and feeds that sink.
 */
#include "DecodedDataFile.h"

#include "acquisition/DataFileSink.h"
#include "acquisition/FrameParser.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "model/SampleSet.h"

DecodedDataFile::DecodedDataFile(const QString &path)
    : m_path(path), m_out(path), m_set(std::make_unique<SampleSet>())
{
}

DecodedDataFile::~DecodedDataFile() = default;

bool DecodedDataFile::Open()
{
    // On failure the sink and parser stay null, so Parser() and Sink() must not be used after a
    // false return.
    if (!m_out.Open())
        return false;
    m_sink = std::make_unique<DataFileSink>(m_out.Device());
    LoadChipDefinitions(); // the bundled catalogue names the chips of frame types above 3
    m_parser = std::make_unique<FrameParser>(*m_set, m_flags, *m_sink);
    return true;
}
