#include "ExportConfigHeader.h"

#include "ConfigHeaderName.h"
#include "ConfigHeaderPatterns.h"
#include "FindFileIgnoringCase.h"
#include "PatchDefine.h"
#include "platform/TextFile.h"

#include <QFileInfo>

#include <cmath>
#include <optional>

namespace {

// The value written for an option: truncated toward zero. List values are read
// from the chip definition as unsigned 32-bit numbers, so the values above the
// signed range are written as they are rather than wrapped into a negative number
// that no define could hold; anything else beyond 32 bits is not written.
std::optional<qint64> WritableValue(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    const double truncated = std::trunc(value);
    if (truncated < -2147483648.0 || truncated > 4294967295.0)
        return std::nullopt;
    return qint64(truncated);
}

bool IsChoice(const ConfigItem &item, double value)
{
    for (const ConfigChoice &choice : item.Choices) {
        if (choice.Value == value)
            return true;
    }
    return false;
}

} // namespace

ConfigHeaderExport ExportConfigHeader(const QByteArray &templateText, const ChipDefinition &chip)
{
    ConfigHeaderExport result;
    QByteArray &text = result.text;
    text = templateText;
    DefineSearchBudget budget;

    for (int n = 0; n < kChannelCount; ++n) {
        const QByteArray enable = DefinePatternBytes(ChannelEnablePattern(n));
        if (!ContainsDefine(text, enable, &budget))
            continue;
        if (chip.ChannelEnabled[size_t(n)] != 0) {
            text = PatchDefine(text, enable, 1, &budget);
            const QByteArray threshold = DefinePatternBytes(ChannelThresholdPattern(n));
            text = PatchDefine(text, threshold, qint64(uint32_t(chip.ChannelThreshold[size_t(n)])), &budget);
        } else {
            text = PatchDefine(text, enable, 0, &budget);
        }
    }

    int slot = 0;
    for (const ConfigWord &word : chip.ConfigWords) {
        for (const ConfigItem &item : word.Items) {
            auto report = [&](OptionValueIssue::Kind kind) {
                result.issues.append({kind, slot, item.Name, item.SaveCfg, item.ExportValue});
            };
            const std::optional<qint64> value = WritableValue(item.ExportValue);
            if (!value) {
                report(OptionValueIssue::Beyond32Bits);
            } else {
                if (item.ItemType == 1 && (item.ExportValue < item.ItemMin || item.ExportValue > item.ItemMax))
                    report(OptionValueIssue::OutOfRange);
                if (item.ItemType == 0 && !item.Choices.isEmpty() && !IsChoice(item, item.ExportValue))
                    report(OptionValueIssue::NoSuchChoice);
                if (IsUsableSaveCfg(item.SaveCfg)) // as on reading: never search a longer one
                    text = PatchDefine(text, OptionPattern(item.SaveCfg), *value, &budget);
            }
            ++slot;
        }
    }
    return result;
}

ConfigHeaderFileExport ExportConfigHeaderFile(const QString &programFolder, const QString &chipName,
                                              const ChipDefinition &chip, bool useC, bool m0Checked,
                                              bool m1Checked, const QString &targetPath,
                                              const std::function<bool(const ExistingHeaderCheck &)> &mayReplace)
{
    ConfigHeaderFileExport result;
    const QString headerName = ExportHeaderName(chipName, chip.HaveMulLib, m0Checked, m1Checked, useC);
    result.templatePath = FindFileIgnoringCase(programFolder + QStringLiteral("/Data"), headerName);

    QByteArray templateText;
    if (!ReadTextFile(result.templatePath, &templateText, &result.reason)) {
        const QFileInfo missing(result.templatePath);
        if (!missing.exists() && !missing.isSymLink())
            result.reason.clear(); // no template for these choices: the export just stops
        return result;
    }

    ConfigHeaderExport exported = ExportConfigHeader(templateText, chip);
    result.issues = std::move(exported.issues);
    const ExistingHeaderCheck existing = mayReplace ? CheckExistingHeader(targetPath, chipName, chip, exported.text)
                                                    : ExistingHeaderCheck{};
    if (existing.outcome == ExistingHeaderCheck::Unreadable) {
        result.outcome = ConfigHeaderFileExport::TargetNotReadable;
        result.reason = existing.reason;
        return result;
    }
    if (existing.NeedsConsent() && !mayReplace(existing)) {
        result.outcome = ConfigHeaderFileExport::TargetKept;
        return result;
    }
    // The writer keeps a write-protected file and anything that is no regular
    // file as it is, and says why.
    if (!WriteTextFile(targetPath, exported.text, &result.reason, &result.note)) {
        result.outcome = ConfigHeaderFileExport::TargetNotWritable;
        return result;
    }
    result.outcome = ConfigHeaderFileExport::Written;
    return result;
}
