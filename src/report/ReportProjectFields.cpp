#include "ReportProjectFields.h"

#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("TuningReport");

} // namespace

TuningReportProject LoadReportProject()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    TuningReportProject p;
    p.project = settings.value(QStringLiteral("project")).toString();
    p.board = settings.value(QStringLiteral("board")).toString();
    p.customer = settings.value(QStringLiteral("customer")).toString();
    p.operatorName = settings.value(QStringLiteral("operator")).toString();
    p.firmware = settings.value(QStringLiteral("firmware")).toString();
    p.notes = settings.value(QStringLiteral("notes")).toString();
    return p;
}

void SaveReportProject(const TuningReportProject &p)
{
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("project"), p.project);
    settings.setValue(QStringLiteral("board"), p.board);
    settings.setValue(QStringLiteral("customer"), p.customer);
    settings.setValue(QStringLiteral("operator"), p.operatorName);
    settings.setValue(QStringLiteral("firmware"), p.firmware);
    settings.setValue(QStringLiteral("notes"), p.notes);
}
