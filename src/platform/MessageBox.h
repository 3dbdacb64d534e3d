#pragma once

#include <QString>

#include <functional>

class QWidget;

// A modal message box with an OK button, the text as given and the
// application's name as caption.
void ShowMessage(QWidget *owner, const QString &text);

// Tests see the texts instead of a modal box: while a handler is set, it
// receives each text and no box appears. Pass {} to restore the box.
void SetMessageHandlerForTesting(std::function<void(const QString &)> handler);
