#pragma once

#include "platform/CDialogEx.h"

// The configuration page ("配置"): dialog 135, a child of the main window's tab.
class CTouchKeyToolDlg : public CDialogEx
{
    Q_OBJECT
public:
    static constexpr int IDD = 135;

    explicit CTouchKeyToolDlg(QWidget *parent = nullptr);

    // Keeps what must outlive the program before the main window closes.
    void OnMainWindowClosing();
};
