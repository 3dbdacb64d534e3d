#include "FileDialog.h"

#include <QFileDialog>

namespace {

std::function<QString(const FileDialogRequest &)> &testHandler()
{
    static std::function<QString(const FileDialogRequest &)> handler;
    return handler;
}

QString run(QWidget *owner, bool save, const QString &initialName, const QString &filter,
            const QString &defaultSuffix = QString())
{
    FileDialogRequest request{save, initialName, FileDialogFilters(filter), defaultSuffix};
    if (testHandler())
        return testHandler()(request);
    const QString filters = request.filters.join(QStringLiteral(";;"));
    if (!defaultSuffix.isEmpty()) {
        // The static functions take no default suffix.
        QFileDialog dialog(owner, QString(), initialName, filters);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setDefaultSuffix(defaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    }
    return save ? QFileDialog::getSaveFileName(owner, QString(), initialName, filters)
                : QFileDialog::getOpenFileName(owner, QString(), initialName, filters);
}

} // namespace

QStringList FileDialogFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts[i].trimmed();
        if (caption.isEmpty())
            break;
        // The caption usually shows its patterns already; Qt reads them from the
        // last parentheses, so they are written once, in its form.
        const qsizetype open = caption.lastIndexOf(u'(');
        if (open > 0 && caption.endsWith(u')'))
            caption = caption.left(open).trimmed();
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        out << caption + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out;
}

QString GetSaveFileName(QWidget *owner, const QString &initialName, const QString &filter,
                        const QString &defaultSuffix)
{
    return run(owner, true, initialName, filter, defaultSuffix);
}

QString GetOpenFileName(QWidget *owner, const QString &initialName, const QString &filter)
{
    return run(owner, false, initialName, filter);
}

void SetFileDialogHandlerForTesting(std::function<QString(const FileDialogRequest &)> handler)
{
    testHandler() = std::move(handler);
}
