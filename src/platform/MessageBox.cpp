#include "MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
std::function<void(const QString &)> &testHandler()
{
    static std::function<void(const QString &)> handler;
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

void SetMessageHandlerForTesting(std::function<void(const QString &)> handler)
{
    testHandler() = std::move(handler);
}
