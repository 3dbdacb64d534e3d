#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// Every box is captioned "Kelvra", at least as wide as its caption, with its
// text as plain text (a file name holding markup shows as typed) and its
// buttons in Chinese.
extern const QString kMessageCaption;

// A modal message box with an OK ("确定") button and the text as given;
// returns when the user has closed it.
void ShowMessage(QWidget *owner, const QString &text);
// The same box, modal to the owner's window but not waited for: for messages
// whose answer nothing depends on, which may come while a window is being built.
void OpenMessage(QWidget *owner, const QString &text);

// A modal question with "是" and "否" ("否" the default); true for "是".
bool AskYesNo(QWidget *owner, const QString &text);

// The box the three functions show (question: "是" and "否", else "确定"),
// not yet shown; the caller owns it.
QMessageBox *MakeMessageBox(QWidget *owner, const QString &text, bool question);

// Tests see the texts instead of a box: while a handler is set, it receives
// each text and no box appears. Pass {} to restore the boxes.
void SetMessageHandlerForTesting(std::function<void(const QString &)> handler);
// The same for questions; the handler gives the answer.
void SetQuestionHandlerForTesting(std::function<bool(const QString &)> handler);
