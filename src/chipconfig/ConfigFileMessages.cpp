/*
 * Turns config header read and export results into the page's message text, leaving most wording
 * to the shared file messages.
 */
#include "ConfigFileMessages.h"

#include "ExportConfigHeader.h"
#include "ReadConfigHeader.h"
#include "platform/UserFileMessage.h"

#include <QDir>
#include <QFileInfo>

bool ReadHeaderForPage(const QString &path, QString *text, QString *message, const QString &missingText)
{
    QString reason;
    if (ReadConfigHeaderFile(path, text, &reason))
        return true;
    const QFileInfo info(path);
    // A dangling symlink fails exists() but is a link, so it gets the read-failure text, not
    // missingText.
    const bool missing = !info.exists() && !info.isSymLink();
    *message = missing && !missingText.isEmpty() ? missingText : FileNotReadText(path, reason);
    return false;
}

QString ExportOutcomeText(const ConfigHeaderFileExport &result, const QString &target)
{
    // The first matching case wins: target failures, then a kept target, then a template reason,
    // then a note.
    if (result.outcome == ConfigHeaderFileExport::TargetNotWritable)
        return FileNotWrittenText(target, result.reason);
    if (result.outcome == ConfigHeaderFileExport::TargetNotReadable) {
        // Reuses the existing-header wording through an Unreadable check carrying the same reason.
        ExistingHeaderCheck unreadable;
        unreadable.outcome = ExistingHeaderCheck::Unreadable;
        unreadable.reason = result.reason;
        return ExistingHeaderText(unreadable, target);
    }
    if (result.outcome == ConfigHeaderFileExport::TargetKept)
        return HeaderKeptText(target);
    if (!result.reason.isEmpty())
        return FileNotReadText(result.templatePath, result.reason);
    if (!result.note.isEmpty())
        return FileWrittenNoteText(target, result.note);
    if (result.outcome == ConfigHeaderFileExport::Written)
        return QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(target));
    return QString();
}
