#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The common open and save dialogs. Filters come in the platform's form, pairs of
// caption and patterns separated by "|" and ended by "||", for example
// "配置文件(*.inc;*.h)|*.inc;*.h||"; each pair becomes one filter of the same name
// and patterns. Both return the chosen path, or an empty text when cancelled.
// The save dialog asks before an existing file is replaced. With a default
// suffix, a name typed without any suffix gets it before that question, so the
// question is about the file that will really be written.
QString GetSaveFileName(QWidget *owner, const QString &initialName, const QString &filter,
                        const QString &defaultSuffix = QString());
QString GetOpenFileName(QWidget *owner, const QString &initialName, const QString &filter);

// The platform filter string as Qt's filters: "配置文件 (*.inc *.h)".
QStringList FileDialogFilters(const QString &filter);

// Where the first dialog of a kind starts: the user's documents folder as the
// system names it ("~/文档", "~/Documents"), else the home folder.
QString FirstDialogFolder();

// Tests answer the dialogs themselves: while a handler is set it receives each
// request and its result is taken as the user's choice (empty: cancelled).
struct FileDialogRequest
{
    bool save = false;
    QString initialName;
    QStringList filters;
    QString defaultSuffix;
};
void SetFileDialogHandlerForTesting(std::function<QString(const FileDialogRequest &)> handler);
