/*
 * Builds the debugging page dialog (dialog 129, page 9) with a fixed size; the file and closing
 * handlers have empty bodies.
 */
#include "CVexloDlg.h"

CVexloDlg::CVexloDlg(QWidget *parent) : CDialogEx(IDD, 9, parent, true)
{
    // Maps 697 × 386 dialog units to pixels, so the size follows the dialog font.
    resize(MapDialogRect(0, 0, 697, 386).size());
}

void CVexloDlg::OnOpenDataFile() {}
void CVexloDlg::OnSaveDataFile() {}
void CVexloDlg::OnOpenSettingsFile() {}
void CVexloDlg::OnSaveSettingsFile() {}
void CVexloDlg::OnMainWindowClosing() {}
