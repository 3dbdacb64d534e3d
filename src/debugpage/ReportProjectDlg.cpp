/*
 * Builds a dialog from a TuningReportProject with five editable one-line fields and a notes box,
 * and shows the chip only as a label. Project() reads the edits back into a new
 * TuningReportProject. The chip string is copied into m_chip when the dialog is built, so
 * Project() returns it exactly as it was given, whatever the label shows.
 */
#include "ReportProjectDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ReportProjectDlg::ReportProjectDlg(const TuningReportProject &project, QWidget *parent)
    : QDialog(parent), m_chip(project.chip)
{
    setWindowTitle(QStringLiteral("报告信息"));
    auto *form = new QFormLayout;
    // Each call adds a labelled row to the form in call order, so the order of the calls below
    // sets the order of the rows; every edit is parented to the dialog.
    const auto edit = [&](const QString &label, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setMinimumWidth(320);
        form->addRow(label, e);
        return e;
    };
    m_project = edit(QStringLiteral("项目："), project.project);
    m_board = edit(QStringLiteral("电路板："), project.board);
    m_customer = edit(QStringLiteral("客户："), project.customer);
    m_operator = edit(QStringLiteral("测试人员："), project.operatorName);
    m_firmware = edit(QStringLiteral("固件版本："), project.firmware);
    // An empty chip shows a hint in the label instead. That hint never reaches Project(), which
    // reads m_chip.
    auto *chip = new QLabel(project.chip.isEmpty() ? QStringLiteral("（在“配置”页选择芯片）") : project.chip, this);
    chip->setToolTip(QStringLiteral("“配置”页所选的芯片型号与封装"));
    form->addRow(QStringLiteral("芯片："), chip);
    m_notes = new QPlainTextEdit(project.notes, this);
    // Tab moves focus on to the next widget instead of typing a tab character, so the whole form
    // can be tabbed through.
    m_notes->setTabChangesFocus(true);
    // Five text lines of the current font; for example, a line spacing of 16 px gives a box 80 px
    // high.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 5);
    form->addRow(QStringLiteral("备注："), m_notes);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("调试报告第一页的信息，每个项目填写一次，下次自动带出。"), this));
    layout->addLayout(form);
    layout->addWidget(buttons);
}

TuningReportProject ReportProjectDlg::Project() const
{
    TuningReportProject p;
    // Each field is trimmed of leading and trailing whitespace, so a field holding only spaces
    // comes back empty.
    p.project = m_project->text().trimmed();
    p.board = m_board->text().trimmed();
    p.customer = m_customer->text().trimmed();
    p.operatorName = m_operator->text().trimmed();
    p.firmware = m_firmware->text().trimmed();
    p.chip = m_chip;
    p.notes = m_notes->toPlainText().trimmed();
    return p;
}
