// The program's message boxes as the user sees them.

#include "platform/MessageBox.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

QString ShownText(QMessageBox &box)
{
    for (QLabel *label : box.findChildren<QLabel *>())
        if (label->objectName() == QLatin1String("qt_msgbox_label"))
            return label->text();
    return QString();
}

TEST(MessageBoxes, CaptionedKelvraWideEnoughAndInChinese)
{
    struct Case { QString text; bool question; QStringList buttons; };
    const Case cases[] = {
        {QStringLiteral("好"), false, {"确定"}},
        {QStringLiteral("要替换它吗？"), true, {"是", "否"}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QMessageBox> box(MakeMessageBox(nullptr, c.text, c.question));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_EQ(box->windowTitle(), "Kelvra");
        QStringList buttons;
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        buttons.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected);
        // A one-character text still leaves room for the caption and the
        // title bar's buttons.
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance("Kelvra") + 120);
        if (c.question)
            EXPECT_EQ(box->defaultButton()->text(), "否");
    }
}

// A file named with markup is shown as typed; the image it names (a named
// pipe, which would block any reader) is never opened.
TEST(MessageBoxes, AFileNameHoldingMarkupIsPlainText)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("trap");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString name = QStringLiteral("<img src=\"%1\">.h").arg(pipe);
    const QString text = QStringLiteral("打开的触摸配置文件不正确!\n%1").arg(name);
    std::unique_ptr<QMessageBox> box(MakeMessageBox(nullptr, text, false));
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(ShownText(*box), text);
}

} // namespace
