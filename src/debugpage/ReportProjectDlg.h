#pragma once

#include "report/TuningReportFacts.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

// "报告信息": the fields of the tuning report's first page that the engineer
// fills in once per project. Shows the remembered ones; OK remembers what it
// holds. The chip comes from "配置" and is shown, not edited.
class ReportProjectDlg : public QDialog
{
    Q_OBJECT
public:
    ReportProjectDlg(const TuningReportProject &project, QWidget *parent = nullptr);

    // What the fields hold now (the chip as it was given).
    TuningReportProject Project() const;

    QLineEdit *ProjectEdit() const { return m_project; }
    QLineEdit *BoardEdit() const { return m_board; }
    QLineEdit *CustomerEdit() const { return m_customer; }
    QLineEdit *OperatorEdit() const { return m_operator; }
    QLineEdit *FirmwareEdit() const { return m_firmware; }
    QPlainTextEdit *NotesEdit() const { return m_notes; }

private:
    QString m_chip;
    QLineEdit *m_project = nullptr;
    QLineEdit *m_board = nullptr;
    QLineEdit *m_customer = nullptr;
    QLineEdit *m_operator = nullptr;
    QLineEdit *m_firmware = nullptr;
    QPlainTextEdit *m_notes = nullptr;
};
