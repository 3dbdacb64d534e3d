/*
 * Writes sample data as UTF-8 CSV: a header naming three columns per channel, then one line per
 * frame, each starting with its sample number and followed by base, current and difference values
 * for every channel in order.
 */
#include "ReadableCsv.h"

#include "model/SampleSet.h"

QByteArray ReadableCsvHeader(const uint8_t *channelNumbers, int channelCount)
{
    QByteArray header("sample");
    for (int s = 0; s < channelCount; ++s) {
        // Channel numbers are padded to two digits, so 3 becomes "TK03"; 123 stays "TK123".
        const QByteArray name = QByteArray::number(channelNumbers[s]).rightJustified(2, '0');
        header += ",TK" + name + "_base,TK" + name + "_current,TK" + name + "_diff";
    }
    header += '\n';
    return header;
}

void AppendReadableCsvRows(const SampleSet &set, QByteArray &out)
{
    // The arrays are indexed channel first and frame second, so each line reads one frame across
    // every channel.
    for (int i = 0; i < set.sampleCount; ++i) {
        out += QByteArray::number(set.sampleNumbers[i]);
        for (int s = 0; s < set.channelCount; ++s) {
            out += ',';
            out += QByteArray::number(set.baseValues[s][i]);
            out += ',';
            out += QByteArray::number(set.currentValues[s][i]);
            out += ',';
            out += QByteArray::number(set.differenceValues[s][i]);
        }
        out += '\n';
    }
}
