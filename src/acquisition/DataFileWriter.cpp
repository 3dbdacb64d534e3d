#include "DataFileWriter.h"

#include "model/SampleSet.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Writes ASCII text as UTF-16LE code units straight into the output buffer.
class Utf16LeText
{
public:
    explicit Utf16LeText(char *at) : m_at(at) {}

    void put(char c)
    {
        m_at[0] = c;
        m_at[1] = 0;
        m_at += 2;
    }
    void put(const char *s)
    {
        while (*s)
            put(*s++);
    }
    void putUnsigned(uint32_t v)
    {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (n)
            put(digits[--n]);
    }
    void putSigned(int32_t v)
    {
        if (v < 0) {
            put('-');
            putUnsigned(0u - uint32_t(v));
        } else {
            putUnsigned(uint32_t(v));
        }
    }
    void putChannel(int channel) // "%02d"
    {
        if (channel < 10)
            put('0');
        putUnsigned(uint32_t(channel));
    }
    char *end() const { return m_at; }

private:
    char *m_at;
};

// Longest line: "-2147483648" then per slot ",65535,65535,-32768".
constexpr int kMaxLineUnits = 11 + SampleSet::kMaxChannels * 19 + 2;
constexpr int kMaxHeaderUnits = 4 + SampleSet::kMaxChannels * 24 + 2;

} // namespace

void DataFileWriter::Format(const SampleSet &set, bool withHeader, QByteArray &out)
{
    const int channels = set.channelCount;
    const int frames = set.sampleCount;
    const qsizetype units = (withHeader ? kMaxHeaderUnits : 0) + qsizetype(frames) * kMaxLineUnits;
    out.resize(units * 2);
    Utf16LeText text(out.data());
    if (withHeader) {
        text.put("TIME");
        for (int s = 0; s < channels; ++s) {
            const int c = set.channelNumbers[s];
            text.put(",TK");
            text.putChannel(c);
            text.put("_R,TK");
            text.putChannel(c);
            text.put("_B,TK");
            text.putChannel(c);
            text.put("_D");
        }
        text.put("\r\n");
    }
    for (int i = 0; i < frames; ++i) {
        text.putSigned(int32_t(set.sampleNumbers[i]));
        for (int s = 0; s < channels; ++s) {
            text.put(',');
            text.putUnsigned(set.baseValues[s][i]);
            text.put(',');
            text.putUnsigned(set.currentValues[s][i]);
            text.put(',');
            text.putSigned(set.differenceValues[s][i]);
        }
        text.put("\r\n");
    }
    out.resize(text.end() - out.data());
}

bool DataFileWriter::Append(const QString &path, const SampleSet &set, QString *reason)
{
    const bool existed = QFileInfo::exists(path);
    QFile file;
    // Unbuffered, so that a refused write shows here and not at close; a pipe
    // or a device put in the file's place is refused without blocking.
    if (!OpenUserFileForAppend(path, file, reason))
        return false;
    const qint64 before = file.size();
    // An empty file gets the header too: without "TIME" replay refuses it.
    Format(set, before == 0, m_buffer);
    if (file.write(m_buffer) == m_buffer.size())
        return true;
    if (reason)
        *reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                       : QStringLiteral("the disk took only part of the data");
    // A full disk or a size limit: take back the part that was written, so the
    // file holds whole lines only (and a new file gets its header next time).
    if (existed) {
        file.resize(before);
    } else {
        file.close();
        QFile::remove(path);
    }
    return false;
}
