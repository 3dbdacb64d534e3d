#include "DataFileReader.h"

#include "model/SampleSet.h"

#include "platform/UserFile.h"

#include <QFile>

#include <cstring>

namespace {

constexpr int kBufferBytes = 1 << 20;

inline bool isBlank(uint16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

} // namespace

DataFileReader::DataFileReader() : m_buffer(new char[kBufferBytes]) {}

DataFileReader::~DataFileReader() = default;

DataFileReader::OpenResult DataFileReader::Open(const QString &path)
{
    Close();
    m_openFailure.clear();
    auto file = std::make_unique<QFile>();
    // Refuses a pipe or a device before opening it: either would block or never end.
    if (!OpenUserFileForReading(path, *file, &m_openFailure))
        return OpenResult::CannotOpen;
    m_ownedDevice = std::move(file);
    m_device = m_ownedDevice.get();
    const OpenResult result = ReadHeader();
    if (result != OpenResult::Opened)
        Close();
    return result;
}

DataFileReader::OpenResult DataFileReader::Open(QIODevice &device)
{
    Close();
    m_openFailure.clear();
    if (!device.isReadable()) {
        m_openFailure = QStringLiteral("not open for reading");
        return OpenResult::CannotOpen;
    }
    m_device = &device;
    const OpenResult result = ReadHeader();
    if (result != OpenResult::Opened)
        Close();
    return result;
}

void DataFileReader::Close()
{
    m_device = nullptr;
    m_ownedDevice.reset();
    m_begin = m_end = 0;
    m_atEnd = true;
}

void DataFileReader::ApplyChannelList(SampleSet &set) const
{
    set.channelCount = uint8_t(m_channelCount);
    std::memcpy(set.channelNumbers, m_channelNumbers, sizeof m_channelNumbers);
}

bool DataFileReader::Refill()
{
    // An odd byte left over is the first half of a code unit: keep it.
    const int left = m_end - m_begin;
    if (left > 0)
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, size_t(left));
    m_begin = 0;
    m_end = left;
    while (m_end < 2) {
        const qint64 got = m_device ? m_device->read(m_buffer.get() + m_end, kBufferBytes - m_end) : -1;
        if (got <= 0)
            return false; // the end, or a read error (a file truncated under us): the same
        m_end += int(got);
    }
    return true;
}

DataFileReader::OpenResult DataFileReader::ReadHeader()
{
    m_atEnd = false;
    m_framesRead = m_misfitLines = 0;
    m_channelCount = 0;
    std::memset(m_channelNumbers, 0, sizeof m_channelNumbers);
    m_field = m_phase = 0;
    m_negative = m_lineStarted = false;
    m_value = 0;

    // The header is matched as it streams past, so a line of any length keeps
    // every "TIME" and "TKnn_B," however far into it they stand.
    char16_t tail[7] = {}; // the last seven code units, oldest first
    bool time = false;
    bool seen[32] = {};
    int commas = 0;
    bool lineEnded = false;
    while (!lineEnded && (m_end - m_begin >= 2 || Refill())) {
        const auto *p = reinterpret_cast<const uint8_t *>(m_buffer.get()) + m_begin;
        const auto *end = p + ((m_end - m_begin) & ~1);
        while (p < end) {
            const char16_t c = char16_t(p[0] | (p[1] << 8));
            p += 2;
            if (c == u'\n') {
                lineEnded = true;
                break;
            }
            commas += c == u',';
            std::memmove(tail, tail + 1, sizeof tail - sizeof tail[0]);
            tail[6] = c;
            time = time || (tail[3] == u'T' && tail[4] == u'I' && tail[5] == u'M' && tail[6] == u'E');
            if (tail[0] == u'T' && tail[1] == u'K' && tail[2] >= u'0' && tail[2] <= u'9' && tail[3] >= u'0'
                && tail[3] <= u'9' && tail[4] == u'_' && tail[5] == u'B' && tail[6] == u',') {
                const int channel = (tail[2] - u'0') * 10 + (tail[3] - u'0');
                if (channel < 32)
                    seen[channel] = true;
            }
        }
        m_begin = int(p - reinterpret_cast<const uint8_t *>(m_buffer.get()));
    }
    if (!time)
        return OpenResult::NoTimeColumn;
    m_headerFields = commas + 1;
    for (int c = 0; c < 32; ++c) {
        if (seen[c])
            m_channelNumbers[m_channelCount++] = uint8_t(c);
    }
    return OpenResult::Opened;
}

// Field `field` of the current line has ended at a comma with the value read.
inline void DataFileReader::FinishField(SampleSet &set, int field, uint32_t value)
{
    const int n = set.sampleCount;
    if (field == 0) {
        set.sampleNumbers[n] = value;
        return;
    }
    const int j = field - 1;
    const int slot = j / 3;
    if (slot >= m_channelCount)
        return; // extra fields are ignored
    switch (j % 3) {
    case 0: set.baseValues[slot][n] = uint16_t(value); break;
    case 1: set.currentValues[slot][n] = uint16_t(value); break;
    default: set.differenceValues[slot][n] = int16_t(uint16_t(value)); break;
    }
}

// The line has ended. Fields from the last one on had no comma after them: a
// base or current value reads 0, a difference (or the sample number) the rest.
void DataFileReader::FinishLine(SampleSet &set)
{
    const uint32_t rest = FieldValue();
    const int last = 3 * m_channelCount;
    for (int field = m_field; field <= last; ++field) {
        const bool readsRest = field == 0 || (field - 1) % 3 == 2;
        FinishField(set, field, readsRest ? rest : 0);
    }
    if (m_field + 1 != m_headerFields) {
        ++m_misfitLines;
        m_misfitRows.set(size_t(set.sampleCount));
    }
    ++m_framesRead;
    ++set.sampleCount;
    m_field = m_phase = 0;
    m_negative = m_lineStarted = false;
    m_value = 0;
}

int DataFileReader::ReadBlock(SampleSet &set)
{
    set.sampleCount = 0;
    m_misfitRows.reset();
    if (!m_device) {
        m_atEnd = true;
        return 0;
    }
    while (set.sampleCount < SampleSet::kMaxSamples) {
        if (m_end - m_begin < 2 && !Refill()) {
            if (m_lineStarted) {
                FinishLine(set); // a last line without a line end
                continue;
            }
            m_atEnd = true;
            break;
        }
        const auto *base = reinterpret_cast<const uint8_t *>(m_buffer.get());
        const uint8_t *p = base + m_begin;
        const uint8_t *end = p + ((m_end - m_begin) & ~1);
        while (p < end) {
            const uint16_t c = uint16_t(p[0] | (p[1] << 8));
            p += 2;
            m_lineStarted = true;
            if (c == u'\n') {
                FinishLine(set);
                if (set.sampleCount == SampleSet::kMaxSamples)
                    break;
                continue;
            }
            if (c == u',') {
                FinishField(set, m_field, FieldValue());
                ++m_field;
                m_phase = 0;
                m_negative = false;
                m_value = 0;
                continue;
            }
            const bool digit = c >= u'0' && c <= u'9';
            switch (m_phase) {
            case 0: // leading white space
                if (digit) {
                    m_value = c - u'0';
                    m_phase = 2;
                } else if (c == u'-' || c == u'+') {
                    m_negative = c == u'-';
                    m_phase = 1;
                } else if (!isBlank(c)) {
                    m_phase = 3;
                }
                break;
            case 1: // after the sign
            case 2: // digits
                if (digit) {
                    m_value = m_value * 10u + (c - u'0');
                    m_phase = 2;
                } else {
                    m_phase = 3;
                }
                break;
            default: // the number has ended; the rest of the field is skipped
                break;
            }
        }
        m_begin = int(p - base);
    }
    return set.sampleCount;
}

int64_t DataFileReader::BytesConsumed() const
{
    return m_device ? m_device->pos() - (m_end - m_begin) : 0;
}

int64_t DataFileReader::SizeInBytes() const
{
    return m_device && !m_device->isSequential() ? m_device->size() : 0;
}
