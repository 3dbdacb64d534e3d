/*
 * Compares a header already at the export target with the text about to be written, and turns the
 * result into the messages the export shows. CheckExistingHeader reads the target through the
 * user-file reader and refuses it early if its file name marks another chip. Otherwise it decodes
 * both texts against the same chip record. Their channel sets must match before enables,
 * thresholds and options are compared one by one, so a header of another layout comes back as
 * NotThisChip rather than as a long list of differences. ExistingHeaderText, ReplaceHeaderQuestion
 * and HeaderKeptText only format a finished check.
 */
#include "ExistingHeaderCheck.h"

#include "ImportedHeaderChip.h"
#include "ReadConfigHeader.h"
#include "platform/TextFile.h"
#include "platform/UserFileMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// Fixed notation with no decimals, so 12.0 and 12 give the same text and compare equal. A value
// with no define gives "-", which differs from every number.
QString NumberText(const std::optional<double> &v)
{
    return v ? QString::number(*v, 'f', 0) : QStringLiteral("-");
}

// "TK0–TK11" style list of the channels with an enable define.
QString ChannelsText(const HeaderValues &values)
{
    // Collects the channels whose enable define is present, whatever its value. The names are
    // joined with the CJK enumeration comma, and "无" stands for no channel at all.
    QStringList names;
    for (int n = 0; n < kChannelCount; ++n)
        if (values.enable[size_t(n)])
            names << QStringLiteral("TK%1").arg(n);
    return names.isEmpty() ? QStringLiteral("无") : names.join(QStringLiteral("、"));
}

} // namespace

ExistingHeaderCheck CheckExistingHeader(const QString &targetPath, const QString &chipName, const ChipDefinition &chip,
                                        const QByteArray &newText)
{
    ExistingHeaderCheck check;
    const QFileInfo info(targetPath);
    // A symlink whose target is gone still goes on to the reader instead of counting as NoFile, so
    // it is not replaced unasked.
    if (!info.exists() && !info.isSymLink())
        return check;

    QByteArray bytes;
    // On failure the reader's reason is kept for the message, and nothing is compared.
    if (!ReadTextFile(targetPath, &bytes, &check.reason)) {
        check.outcome = ExistingHeaderCheck::Unreadable;
        return check;
    }

    // The file name is judged before the contents. A name marked for another chip is refused
    // however alike the defines are, while an unmarked name (empty result) goes on to the content
    // checks. Chip names compare without regard to case.
    const QString named = ImportedHeaderChip(targetPath);
    if (!named.isEmpty() && named.compare(chipName, Qt::CaseInsensitive) != 0) {
        check.outcome = ExistingHeaderCheck::NotThisChip;
        check.reason = QStringLiteral("它的文件名属于芯片 %1").arg(named);
        return check;
    }
    // Both texts are read against the same chip record, so their option slots line up one to one.
    const HeaderValues file = ReadHeaderValues(DecodeConfigHeader(bytes), chip);
    const HeaderValues next = ReadHeaderValues(DecodeConfigHeader(newText), chip);
    // offered becomes true when any channel has an enable define in the file. sameChannels stays
    // true only if each channel has the define in both texts or in neither. Presence is compared,
    // not value: EnTk3 0 in the file and 1 in the export still count as the same channel set.
    bool offered = false, sameChannels = true;
    for (int n = 0; n < kChannelCount; ++n) {
        offered |= bool(file.enable[size_t(n)]);
        sameChannels &= bool(file.enable[size_t(n)]) == bool(next.enable[size_t(n)]);
    }
    // A file with no enable define at all is not a touch library header.
    if (!offered) {
        check.outcome = ExistingHeaderCheck::NotThisChip;
        check.reason = QStringLiteral("其中没有通道使能的定义（EnTk），不是触摸库配置文件");
        return check;
    }
    if (!sameChannels) {
        check.outcome = ExistingHeaderCheck::NotThisChip;
        check.reason = QStringLiteral("它的通道（%1）与芯片 %2 的通道（%3）不同")
                           .arg(ChannelsText(file), chipName, ChannelsText(next));
        return check;
    }

    // Per channel, the enable and the threshold are compared as text, and the lambda records only
    // a pair that differs. A file threshold of 120 against an export of 150 gives ("TK3 阈值",
    // "120", "150").
    for (int n = 0; n < kChannelCount; ++n) {
        const auto add = [&](const QString &what, const QString &was, const QString &will) {
            if (was != will)
                check.differences.append({what, was, will});
        };
        add(QStringLiteral("TK%1 使能").arg(n), NumberText(file.enable[size_t(n)]),
            NumberText(next.enable[size_t(n)]));
        add(QStringLiteral("TK%1 阈值").arg(n), NumberText(file.threshold[size_t(n)]),
            NumberText(next.threshold[size_t(n)]));
    }
    // slot counts items across all config words in order. When slot is past the end of options,
    // value() gives an empty optional, shown as "-".
    int slot = 0;
    for (const ConfigWord &word : chip.ConfigWords) {
        for (const ConfigItem &item : word.Items) {
            const QString was = NumberText(file.options.value(slot));
            const QString will = NumberText(next.options.value(slot));
            if (was != will)
                check.differences.append({QStringLiteral("%1（%2）").arg(item.Name, item.SaveCfg), was, will});
            ++slot;
        }
    }
    // Same only when no enable, threshold or option text differs.
    check.outcome = check.differences.isEmpty() ? ExistingHeaderCheck::Same : ExistingHeaderCheck::Differs;
    return check;
}

QString ExistingHeaderText(const ExistingHeaderCheck &check, const QString &targetPath, int maxLines)
{
    const QString file = QDir::toNativeSeparators(targetPath);
    // NoFile and Same need no consent, so they fall out of the switch and give an empty text.
    switch (check.outcome) {
    case ExistingHeaderCheck::Unreadable:
        return FileNotReadText(targetPath, check.reason) + QStringLiteral("\n未导出，文件保持原样。");
    case ExistingHeaderCheck::NotThisChip:
        return QStringLiteral("%1 已存在，但不是这个芯片的配置文件：%2。").arg(file, check.reason);
    case ExistingHeaderCheck::Differs: {
        QString text = QStringLiteral("%1 已存在，其中有 %2 个数值与将要导出的不同：")
                           .arg(file)
                           .arg(check.differences.size());
        // When maxLines is 0 or negative, every difference is listed. Otherwise at most maxLines
        // are listed and the rest are counted: 25 differences with maxLines 20 list 20 and add "另有
        // 5 项".
        const int shown = maxLines > 0 ? std::min<int>(maxLines, int(check.differences.size()))
                                       : int(check.differences.size());
        for (int i = 0; i < shown; ++i) {
            const HeaderDifference &d = check.differences[i];
            text += QStringLiteral("\n  %1：文件中 %2，导出 %3").arg(d.what, d.fileValue, d.newValue);
        }
        if (shown < check.differences.size())
            text += QStringLiteral("\n  ……另有 %1 项").arg(check.differences.size() - shown);
        return text;
    }
    case ExistingHeaderCheck::NoFile:
    case ExistingHeaderCheck::Same:
        break;
    }
    return QString();
}

QString ReplaceHeaderQuestion(const ExistingHeaderCheck &check, const QString &targetPath)
{
    // The question lists at most 20 differences and counts the rest.
    return ExistingHeaderText(check, targetPath, 20) + QStringLiteral("\n\n要替换它吗？选“否”则文件保持原样。");
}

QString HeaderKeptText(const QString &targetPath)
{
    return QStringLiteral("未导出，%1 保持原样。").arg(QDir::toNativeSeparators(targetPath));
}
