#include "WriteBackThresholds.h"

#include "SuggestedThreshold.h"
#include "chipconfig/PatchDefine.h"
#include "platform/TextFile.h"

QString ThresholdWriteBackPattern(int channel)
{
    return QStringLiteral("(define\\s+TKLib_TK%1_F_THRESHOLD\\s+)(?:0[xX][0-9A-Fa-f]+|[0-9]+)").arg(channel);
}

int FirstKeyBelowMinimum(const KeyTestResults &results, int percentEntry)
{
    for (int i = 0; i < results.testedCount; ++i) {
        if (results.results[i] == 0)
            continue;
        if (SuggestedThreshold(results.results[i], percentEntry) < results.minimumThreshold)
            return i;
    }
    return -1;
}

PatchedThresholds PatchThresholds(const QByteArray &text, const KeyTestResults &results, int percentEntry)
{
    PatchedThresholds out{text, false};
    for (int i = 0; i < results.testedCount; ++i) {
        if (results.results[i] == 0)
            continue;
        const QByteArray pattern = DefinePatternBytes(ThresholdWriteBackPattern(results.testedChannels[i]));
        if (!ContainsDefine(out.text, pattern))
            continue;
        out.found = true;
        out.text = PatchDefine(out.text, pattern, SuggestedThreshold(results.results[i], percentEntry));
    }
    return out;
}

WriteBackOutcome WriteBackThresholds(const QString &path, const KeyTestResults &results, int percentEntry)
{
    QByteArray text;
    if (!ReadTextFile(path, &text))
        return WriteBackOutcome::NotRead;
    const PatchedThresholds patched = PatchThresholds(text, results, percentEntry);
    if (!patched.found)
        return WriteBackOutcome::NothingFound;
    return WriteTextFile(path, patched.text) ? WriteBackOutcome::Saved : WriteBackOutcome::NotWritten;
}
