#include "MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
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

void ShowMessage(QWidget *owner, const QString &text)
{
    if (testHandler()) {
        testHandler()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, owner);
    box.exec();
}

void OpenMessage(QWidget *owner, const QString &text)
{
    if (testHandler()) {
        testHandler()(text);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                                QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool AskYesNo(QWidget *owner, const QString &text)
{
    if (questionHandler())
        return questionHandler()(text);
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void SetQuestionHandlerForTesting(std::function<bool(const QString &)> handler)
{
    questionHandler() = std::move(handler);
}

void SetMessageHandlerForTesting(std::function<void(const QString &)> handler)
{
    testHandler() = std::move(handler);
}
