#pragma once

#include "ChipDefinition.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// What an export would change in the header it replaces, so that tuned values
// are never reverted without a word. The configuration page asks with this,
// kelvra-cli export refuses with it (unless --force): one check, one text.

// One value that differs: "TK3 阈值", "TK3 使能" or an option's name, with
// the value in the file and the value about to be written ("-": no define).
struct HeaderDifference
{
    QString what;
    QString fileValue;
    QString newValue;

    bool operator==(const HeaderDifference &) const = default;
};

struct ExistingHeaderCheck
{
    enum Outcome {
        NoFile,      // nothing there: nothing to lose
        Same,        // every threshold, enable and option as about to be written
        Differs,     // `differences` lists them
        NotThisChip, // another chip's header, or no config header at all: `reason` says why
        Unreadable,  // a pipe, a device, a folder, too large, unreadable: `reason` says why
    };
    Outcome outcome = NoFile;
    QVector<HeaderDifference> differences;
    QString reason;

    // Whether the export must ask (the page) or refuse without --force (kelvra-cli).
    bool NeedsConsent() const { return outcome == Differs || outcome == NotThisChip; }
};

// Compares the header at `targetPath` with `newText` (LF line ends, as the
// export produced it for `chipName`, whose record names the options).
// The file is read through the user-file reader: anything but a regular
// file of at most 16 MiB is Unreadable, and nothing may replace it.
ExistingHeaderCheck CheckExistingHeader(const QString &targetPath, const QString &chipName, const ChipDefinition &chip,
                                        const QByteArray &newText);

// The text of a check that needs consent or refuses: the file, and either
// why it is not this chip's header or the differing values, at most
// `maxLines` of them (0: all) followed by how many more.
QString ExistingHeaderText(const ExistingHeaderCheck &check, const QString &targetPath, int maxLines = 0);
// The page's question: the text above and "替换吗？".
QString ReplaceHeaderQuestion(const ExistingHeaderCheck &check, const QString &targetPath);
// After "否": the file was left as it was.
QString HeaderKeptText(const QString &targetPath);
