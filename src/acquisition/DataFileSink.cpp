/*
 * Formats each sample set as data-file text, cuts it to the frame limit and writes it in one call.
 * A failed write shrinks a file device back to its size before the write and stops every later
 * write.
 */
#include "DataFileSink.h"

#include "DataFileWriter.h"
#include "model/SampleSet.h"

#include <QFileDevice>

#include <algorithm>

namespace {

// The length of the first `lines` lines of UTF-16LE text (CR LF ends).
qsizetype LeadingLines(const QByteArray &text, uint64_t lines)
{
    // Steps by whole code units at even offsets, so a line end is only a 0x0A low byte followed by
    // a zero high byte.
    for (qsizetype i = 0; i + 1 < text.size() && lines > 0; i += 2) {
        if (text[i] == '\n' && text[i + 1] == 0 && --lines == 0)
            return i + 2;
    }
    // Fewer lines than asked for: the whole text is kept.
    return text.size();
}

} // namespace

DataFileSink::DataFileSink(QIODevice &device, uint64_t frameLimit) : m_device(device), m_limit(frameLimit) {}

void DataFileSink::RecordSampleSet(const SampleSet &set)
{
    if (m_failed.load() || LimitReached())
        return;
    const bool withHeader = !m_headerWritten;
    DataFileWriter::Format(set, withHeader, m_buffer);
    uint64_t frames = uint64_t(set.sampleCount);
    // Example: limit 300, 250 written, a set of 128: 50 frames are kept, plus the header line when
    // this is the first set.
    if (m_limit > 0 && Frames() + frames > m_limit) {
        frames = m_limit - Frames();
        m_buffer.truncate(LeadingLines(m_buffer, frames + (withHeader ? 1 : 0)));
    }
    auto *file = qobject_cast<QFileDevice *>(&m_device);
    // -1 for a sequential or non-file device, which is then left as it is after a failed write.
    const qint64 before = file && !file->isSequential() ? file->size() : -1;
    if (m_device.write(m_buffer) != m_buffer.size()) {
        // A full disk: keep whole lines only.
        if (before >= 0)
            file->resize(before);
        m_failed.store(true);
        return;
    }
    m_headerWritten = true;
    m_frames.fetch_add(frames);
}
