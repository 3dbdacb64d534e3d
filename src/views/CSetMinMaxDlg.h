#pragma once

#include "platform/CDialogEx.h"

class QLineEdit;

// "设置坐标轴" for the combined layout (dialog 134): one minimum and maximum.
// The caller sets m_min and m_max, runs the dialog and reads them back after OK.
class CSetMinMaxDlg : public CDialogEx
{
    Q_OBJECT
public:
    static constexpr int IDD = 134;
    static constexpr int IDC_MIN = 1115;
    static constexpr int IDC_MAX = 1116;

    explicit CSetMinMaxDlg(QWidget *parent = nullptr);

    int m_min = 0;
    int m_max = 0;

    // OK: takes both values unless an edit holds no integer.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_minEdit;
    QLineEdit *m_maxEdit;
};
