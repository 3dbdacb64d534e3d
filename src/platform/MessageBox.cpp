/*
 * Builds the program's message and yes/no boxes on QMessageBox, with hooks that let tests take the
 * texts instead. MakeMessageBox creates and sizes a box. ShowMessage and AskYesNo run it modally
 * and delete it when exec returns. OpenMessage shows it without waiting, and Qt deletes it when it
 * closes. Two function-local static handlers, set by the testing setters, are checked before any
 * box is made.
 */
#include "MessageBox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

const QString kMessageCaption = QStringLiteral("Kelvra");

namespace {
// Built on the first call and kept for the rest of the run; an empty std::function means no
// handler is set.
std::function<void(const QString &)> &testHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

std::function<bool(const QString &)> &questionHandler()
{
    static std::function<bool(const QString &)> handler;
    return handler;
}
} // namespace

QMessageBox *MakeMessageBox(QWidget *owner, const QString &text, bool question)
{
    auto *box = new QMessageBox(question ? QMessageBox::Question : QMessageBox::NoIcon, kMessageCaption, text,
                                question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    // Texts name the user's files: a name holding markup is shown as typed,
    // and nothing it names is ever loaded.
    box->setTextFormat(Qt::PlainText);
    if (question) {
        box->button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box->button(QMessageBox::No)->setText(QStringLiteral("否"));
        // Enter picks 否, so a stray key press answers false.
        box->setDefaultButton(QMessageBox::No);
    } else {
        box->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    }
    // A short text would make the box narrower than its caption, which the
    // window manager then cuts ("Kel...").
    const int titleWidth = QFontMetrics(box->font()).horizontalAdvance(kMessageCaption)
                           + 3 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 120;
    // A zero-height spacer in a new bottom row, spanning every column, sets the minimum width; a
    // box whose layout is not a grid keeps its natural width.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
    return box;
}

void ShowMessage(QWidget *owner, const QString &text)
{
    if (testHandler()) {
        testHandler()(text);
        return;
    }
    // The unique_ptr deletes the box once exec returns.
    std::unique_ptr<QMessageBox> box(MakeMessageBox(owner, text, false));
    box->exec();
}

void OpenMessage(QWidget *owner, const QString &text)
{
    if (testHandler()) {
        testHandler()(text);
        return;
    }
    QMessageBox *box = MakeMessageBox(owner, text, false);
    // open() returns at once, so the box frees itself when the user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool AskYesNo(QWidget *owner, const QString &text)
{
    // Separate from the message handler: setting one leaves the other kind of box showing.
    if (questionHandler())
        return questionHandler()(text);
    std::unique_ptr<QMessageBox> box(MakeMessageBox(owner, text, true));
    // Any result but Yes, including closing the box with Esc, is false.
    return box->exec() == QMessageBox::Yes;
}

void SetQuestionHandlerForTesting(std::function<bool(const QString &)> handler)
{
    questionHandler() = std::move(handler);
}

void SetMessageHandlerForTesting(std::function<void(const QString &)> handler)
{
    testHandler() = std::move(handler);
}
