#pragma once

#include <QByteArray>
#include <QString>

struct TuningReportFacts;

// The tuning report as a PDF: A4, its text as text (selectable, searchable),
// a summary page with one row per key, then one page per key with its noise
// and its three presses drawn as small charts with the threshold lines.
// Drawn for black-and-white print: lines differ by dash, not by colour alone.
// Needs a QGuiApplication.
QByteArray TuningReportPdf(const TuningReportFacts &facts);

// Writes the report whole or not at all. On failure returns false and says
// why in `reason`.
bool WriteTuningReport(const QString &path, const TuningReportFacts &facts, QString *reason);

// The percentage of an entry as text: "40%", "50%", "60%", "-".
QString PercentText(int percent);
