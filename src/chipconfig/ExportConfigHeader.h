#pragma once

#include "ChipDefinition.h"
#include "ExistingHeaderCheck.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

// An option whose export value is not what its chip definition allows.
struct OptionValueIssue
{
    enum Kind {
        OutOfRange,  // numeric option outside ItemMin .. ItemMax; written all the same
        NoSuchChoice, // list option whose value is none of its choices; written all the same
        Beyond32Bits, // not a 32-bit number; its define is left as the template has it
    };
    Kind kind = OutOfRange;
    int slot = 0; // position in ConfigWords order, counting across words
    QString name;
    QString saveCfg;
    double value = 0;

    bool operator==(const OptionValueIssue &) const = default;
};

struct ConfigHeaderExport
{
    QByteArray text; // LF line ends, as the template was read
    QVector<OptionValueIssue> issues;
};

// Patches a config header template with a chip's channel state and option values.
// Channels 0 to 31 in order: where the template defines EnTk<n>, an enabled channel
// gets 1 and its threshold (as an unsigned 32-bit number, where the threshold is
// defined); a disabled one gets 0 and its threshold line stays. Every option whose
// define the template holds gets its ExportValue truncated toward zero. Everything
// else stays byte for byte. Widget-free: the page and the command line both call it.
ConfigHeaderExport ExportConfigHeader(const QByteArray &templateText, const ChipDefinition &chip);

// The whole export to a file: the template named by ExportHeaderName in
// <programFolder>/Data (found without regard to letter case when the exact name is
// missing), patched, and written with CR LF line ends. The target is replaced
// atomically: a failed or interrupted write leaves the earlier file as it was.
struct ConfigHeaderFileExport
{
    // TargetKept: the target holds other values and the caller said no;
    // TargetNotReadable: the target could not be compared (`reason`).
    // Neither touches the file.
    enum Outcome { Written, TemplateMissing, TargetNotWritable, TargetKept, TargetNotReadable };
    Outcome outcome = TemplateMissing;
    QString templatePath;
    QVector<OptionValueIssue> issues;
    // Why the target was not written, or why a template that is there could not
    // be read; empty when the template simply does not exist.
    QString reason;
    QString note;   // after Written: what the user should know (UserFileWriter::Note)
};
// Given `mayReplace`, an existing target is compared before it is replaced
// (CheckExistingHeader): one that cannot be read is left alone, and one that
// holds other values or is not this chip's header is replaced only when
// `mayReplace` says yes. Without it the target is replaced unasked.
ConfigHeaderFileExport ExportConfigHeaderFile(const QString &programFolder, const QString &chipName,
                                              const ChipDefinition &chip, bool useC, bool m0Checked,
                                              bool m1Checked, const QString &targetPath,
                                              const std::function<bool(const ExistingHeaderCheck &)> &mayReplace = {});
