#pragma once

#include "platform/CDialogEx.h"

// The debugging page ("测试"): dialog 129, a child of the main window's tab.
class CVexloDlg : public CDialogEx
{
    Q_OBJECT
public:
    static constexpr int IDD = 129;

    explicit CVexloDlg(QWidget *parent = nullptr);

    // Ends a run before the main window closes.
    void OnMainWindowClosing();

    // The file commands of the main window's menu.
    void OnOpenDataFile();
    void OnSaveDataFile();
    void OnOpenSettingsFile();
    void OnSaveSettingsFile();
};
