/*
 * Collects one integer per line edit through ScanInteger and stops at the first edit that fails;
 * an empty list of edits gives an empty list.
 */
#include "IntegerEditCheck.h"

#include "ScanInteger.h"

#include "platform/MessageBox.h"

#include <QLineEdit>

std::optional<QList<int>> ReadIntegerEdits(QWidget *dialog, const QList<QLineEdit *> &edits)
{
    QList<int> values;
    for (QLineEdit *edit : edits) {
        const std::optional<int> value = ScanInteger(edit->text());
        if (!value) {
            ShowMessage(dialog, QStringLiteral("请输入一个整数。"));
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            return std::nullopt;
        }
        values << *value;
    }
    return values;
}
