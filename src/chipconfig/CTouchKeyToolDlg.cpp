#include "CTouchKeyToolDlg.h"

CTouchKeyToolDlg::CTouchKeyToolDlg(QWidget *parent) : CDialogEx(IDD, 9, parent, true)
{
    resize(MapDialogRect(0, 0, 677, 438).size());
}
void CTouchKeyToolDlg::OnMainWindowClosing() {}
