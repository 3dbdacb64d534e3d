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

void SetMessageHandlerForTesting(std::function<void(const QString &)> handler)
{
    testHandler() = std::move(handler);
}
