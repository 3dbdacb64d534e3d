#include "IntegerEditCheck.h"

#include "ScanInteger.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>

std::optional<QList<int>> ReadIntegerEdits(QWidget *dialog, const QList<QLineEdit *> &edits)
{
    QList<int> values;
    for (QLineEdit *edit : edits) {
        const std::optional<int> value = ScanInteger(edit->text());
        if (!value) {
            QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                            QStringLiteral("请输入一个整数。"), QMessageBox::Ok, dialog);
            box.exec();
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            return std::nullopt;
        }
        values << *value;
    }
    return values;
}
