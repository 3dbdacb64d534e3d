#include "FileDialog.h"

#include "BenchSettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Each kind of file (by its first filter's patterns) reopens in the folder
// where the user last chose one.
QString FolderKey(const QStringList &filters)
{
    QString patterns = filters.value(0);
    patterns = patterns.mid(patterns.lastIndexOf(u'(') + 1);
    patterns.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    return QStringLiteral("Folders/") + (patterns.isEmpty() ? QStringLiteral("any") : patterns);
}

// Qt's Chinese catalogue leaves the file type names of our filters in English.
QString ShownFilter(QString filter)
{
    filter.replace(QLatin1String("All Files"), QStringLiteral("所有文件"));
    filter.replace(QLatin1String("CSV Files"), QStringLiteral("CSV 文件"));
    return filter;
}

// Where a dialog of this kind starts: the folder last used for it, else the
// user's documents folder (not wherever the program happened to be started).
QString StartFolder(const QString &key)
{
    const QString remembered = BenchValue(key).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return FirstDialogFolder();
}

std::function<QString(const FileDialogRequest &)> &testHandler()
{
    static std::function<QString(const FileDialogRequest &)> handler;
    return handler;
}

QString run(QWidget *owner, bool save, const QString &initialName, const QString &filter,
            const QString &defaultSuffix = QString())
{
    FileDialogRequest request{save, initialName, FileDialogFilters(filter), defaultSuffix};
    const QString key = FolderKey(request.filters);
    if (initialName.isEmpty() || QFileInfo(initialName).path() == QLatin1String("."))
        request.initialName = StartFolder(key) + u'/' + initialName;
    QString chosen;
    if (testHandler()) {
        chosen = testHandler()(request);
    } else {
        QStringList shown;
        for (const QString &f : request.filters)
            shown << ShownFilter(f);
        // The static functions take no default suffix.
        QFileDialog dialog(owner, QString(), request.initialName, shown.join(QStringLiteral(";;")));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(defaultSuffix);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (!chosen.isEmpty())
        SetBenchValue(key, QFileInfo(chosen).absolutePath());
    return chosen;
}

} // namespace

QString FirstDialogFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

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
