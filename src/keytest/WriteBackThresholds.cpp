/*
 * Turns a key test's results into suggested thresholds and writes them over a config header's
 * channel defines. WriteBackThresholds reads the file and hands its text to PatchThresholds, which
 * rewrites it channel by channel. The file is written back only when at least one define matched.
 */
#include "WriteBackThresholds.h"

#include <QDir>

#include "SuggestedThreshold.h"
#include "chipconfig/PatchDefine.h"
#include "platform/TextFile.h"

QString ThresholdWriteBackPattern(int channel)
{
    return QStringLiteral("(define\\s+TKLib_TK%1_F_THRESHOLD\\s+)(?:0[xX][0-9A-Fa-f]+|[0-9]+)").arg(channel);
}

int TypedPercent(const QString &text)
{
    QString number = text.trimmed();
    if (number.endsWith(u'%'))
        number = number.chopped(1).trimmed();
    for (QChar c : number) {
        // Only ASCII digits pass, so toInt never sees a sign. An empty string passes the loop,
        // toInt fails on it, and the result is 0.
        if (c < u'0' || c > u'9')
            return 0; // a sign, a fraction or letters
    }
    bool ok = false;
    const int percent = number.toInt(&ok);
    // Leading zeros are accepted ("045" is 45), and a digit run too long for an int fails toInt
    // and gives 0.
    return ok && percent >= 1 && percent <= 100 ? percent : 0;
}

int FirstKeyBelowMinimum(const KeyTestResults &results, int percent)
{
    for (int i = 0; i < results.testedCount; ++i) {
        // A result of 0 means the key has no result, so it can never be the key reported here.
        if (results.results[i] == 0)
            continue;
        // Example: a change of 70 at 40 % suggests 28, which is below a minimum of 30, so this
        // key's index is returned.
        if (SuggestedThreshold(results.results[i], percent) < results.minimumThreshold)
            return i;
    }
    return -1;
}

PatchedThresholds PatchThresholds(const QByteArray &text, const KeyTestResults &results, int percent)
{
    PatchedThresholds out{text, false};
    for (int i = 0; i < results.testedCount; ++i) {
        if (results.results[i] == 0)
            continue;
        const QByteArray pattern = DefinePatternBytes(ThresholdWriteBackPattern(results.testedChannels[i]));
        // A channel with no define in the header is skipped; found stays false only when no tested
        // channel matched.
        if (!ContainsDefine(out.text, pattern))
            continue;
        out.found = true;
        ++out.channels;
        out.channelList.append(results.testedChannels[i]);
        // Each patch works on the text left by the earlier ones, so every channel's change builds
        // up in out.text.
        out.text = PatchDefine(out.text, pattern, SuggestedThreshold(results.results[i], percent));
    }
    return out;
}

WriteBackOutcome WriteBackThresholds(const QString &path, const KeyTestResults &results, int percent,
                                     QString *reason, QString *note, PatchedThresholds *patchedOut)
{
    QByteArray text;
    if (!ReadTextFile(path, &text, reason))
        return WriteBackOutcome::NotRead;
    const PatchedThresholds patched = PatchThresholds(text, results, percent);
    if (!patched.found)
        return WriteBackOutcome::NothingFound;
    // This is filled before the write, so the caller gets the patched text and channels even when
    // the write then fails.
    if (patchedOut)
        *patchedOut = patched;
    return WriteTextFile(path, patched.text, reason, note) ? WriteBackOutcome::Saved : WriteBackOutcome::NotWritten;
}

QString SavedThresholdsText(const QString &path, int channels)
{
    return QStringLiteral("保存阈值成功!\n%1：已写入 %2 个通道的阈值。").arg(QDir::toNativeSeparators(path), QString::number(channels));
}
