#pragma once

#include <QString>

#include <functional>

class QWidget;

// A modal message box with an OK button, the text as given and the
// application's name as caption; returns when the user has closed it.
void ShowMessage(QWidget *owner, const QString &text);
// The same box, modal to the owner's window but not waited for: for messages
// whose answer nothing depends on, which may come while a window is being built.
void OpenMessage(QWidget *owner, const QString &text);

// A modal question with "是" and "否" ("否" the default); true for "是".
bool AskYesNo(QWidget *owner, const QString &text);

// Tests see the texts instead of a box: while a handler is set, it receives
// each text and no box appears. Pass {} to restore the boxes.
void SetMessageHandlerForTesting(std::function<void(const QString &)> handler);
// The same for questions; the handler gives the answer.
void SetQuestionHandlerForTesting(std::function<bool(const QString &)> handler);
