/*
 * A form for a single axis minimum and maximum. The caller fills m_min and m_max, and showEvent
 * copies them into the two edits each time the dialog appears. accept reads both edits back and
 * closes only when ReadIntegerEdits gives values.
 */
#include "CSetMinMaxDlg.h"

#include "IntegerEditCheck.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CSetMinMaxDlg::CSetMinMaxDlg(QWidget *parent) : CDialogEx(IDD, 8, parent)
{
    setWindowTitle(QStringLiteral("设置坐标轴"));
    setFixedSize(MapDialogRect(0, 0, 211, 92).size());

    auto *minLabel = new QLabel(QStringLiteral("最小值"), this);
    minLabel->setGeometry(MapDialogRect(28, 14, 60, 8));
    auto *maxLabel = new QLabel(QStringLiteral("最大值"), this);
    maxLabel->setGeometry(MapDialogRect(122, 14, 60, 8));
    m_minEdit = Place(new QLineEdit(this), IDC_MIN, 28, 26, 60, 14);
    m_maxEdit = Place(new QLineEdit(this), IDC_MAX, 122, 26, 60, 14);

    auto *ok = Place(new QPushButton(QStringLiteral("确定"), this), 1, 40, 62, 50, 14);
    ok->setDefault(true);
    auto *cancel = Place(new QPushButton(QStringLiteral("取消"), this), 2, 120, 62, 50, 14);
    connect(ok, &QPushButton::clicked, this, &CSetMinMaxDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSetMinMaxDlg::reject);
}

void CSetMinMaxDlg::showEvent(QShowEvent *event)
{
    // The edits are filled on every show, so a dialog shown again starts from the fields and not
    // from text typed earlier.
    m_minEdit->setText(QString::number(m_min));
    m_maxEdit->setText(QString::number(m_max));
    m_minEdit->setFocus();
    CDialogEx::showEvent(event);
}

void CSetMinMaxDlg::accept()
{
    const auto values = ReadIntegerEdits(this, {m_minEdit, m_maxEdit});
    // Without values the dialog stays open, and both fields keep what they held.
    if (!values)
        return;
    m_min = values->at(0);
    m_max = values->at(1);
    CDialogEx::accept();
}
