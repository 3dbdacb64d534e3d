/*
 * A form with three rows, each with a minimum and a maximum. The caller fills m_min and m_max, and
 * showEvent copies the six values into edits. accept reads all six back in row order and writes
 * the arrays and closes only when ReadIntegerEdits gives values.
 */
#include "CSetMinMaxSplitDlg.h"

#include "IntegerEditCheck.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CSetMinMaxSplitDlg::CSetMinMaxSplitDlg(QWidget *parent) : CDialogEx(IDD, 8, parent)
{
    setWindowTitle(QStringLiteral("设置坐标轴"));
    setFixedSize(MapDialogRect(0, 0, 316, 182).size());

    auto label = [this](const QString &text, int x, int y, int cx) {
        auto *l = new QLabel(text, this);
        l->setGeometry(MapDialogRect(x, y, cx, 8));
        return l;
    };
    label(QStringLiteral("最小值"), 110, 30, 70);
    label(QStringLiteral("最大值"), 200, 30, 70);
    const QString rows[3] = {QStringLiteral("基值"), QStringLiteral("当前值"), QStringLiteral("差值")};
    for (int i = 0; i < 3; ++i) {
        // Rows are 30 units apart, at y 46, 76 and 106. Each label sits 3 lower, at 49, 79 and
        // 109.
        const int y = 46 + 30 * i;
        label(rows[i], 50, y + 3, 50);
        // Row i's minimum edit gets id IDC_FIRST_EDIT + 2i and its maximum the next id, so row 1
        // gets 1111 and 1112.
        m_minEdit[i] = Place(new QLineEdit(this), IDC_FIRST_EDIT + 2 * i, 110, y, 70, 14);
        m_maxEdit[i] = Place(new QLineEdit(this), IDC_FIRST_EDIT + 2 * i + 1, 200, y, 70, 14);
    }

    auto *ok = Place(new QPushButton(QStringLiteral("确定"), this), 1, 94, 150, 50, 14);
    ok->setDefault(true);
    auto *cancel = Place(new QPushButton(QStringLiteral("取消"), this), 2, 172, 150, 50, 14);
    connect(ok, &QPushButton::clicked, this, &CSetMinMaxSplitDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSetMinMaxSplitDlg::reject);
}

void CSetMinMaxSplitDlg::showEvent(QShowEvent *event)
{
    for (int i = 0; i < 3; ++i) {
        m_minEdit[i]->setText(QString::number(m_min[i]));
        m_maxEdit[i]->setText(QString::number(m_max[i]));
    }
    m_minEdit[0]->setFocus();
    CDialogEx::showEvent(event);
}

void CSetMinMaxSplitDlg::accept()
{
    QList<QLineEdit *> edits;
    for (int i = 0; i < 3; ++i)
        edits << m_minEdit[i] << m_maxEdit[i];
    const auto values = ReadIntegerEdits(this, edits);
    if (!values)
        return;
    for (int i = 0; i < 3; ++i) {
        m_min[i] = values->at(2 * i);
        m_max[i] = values->at(2 * i + 1);
    }
    CDialogEx::accept();
}
