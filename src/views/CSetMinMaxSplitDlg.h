#pragma once

#include "platform/CDialogEx.h"

class QLineEdit;

// "设置坐标轴" for the split layout (dialog 133): a minimum and maximum for each
// of the base (index 0), current (1) and difference (2) charts. The caller sets
// the arrays, runs the dialog and reads them back after OK.
class CSetMinMaxSplitDlg : public CDialogEx
{
    Q_OBJECT
public:
    static constexpr int IDD = 133;
    // Minimum and maximum edits of row i: 1109 + 2i and 1110 + 2i.
    static constexpr int IDC_FIRST_EDIT = 1109;

    explicit CSetMinMaxSplitDlg(QWidget *parent = nullptr);

    int m_min[3] = {};
    int m_max[3] = {};

    // OK: takes all six values unless an edit holds no integer.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_minEdit[3];
    QLineEdit *m_maxEdit[3];
};
