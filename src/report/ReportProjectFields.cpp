/*
 * Loads and saves the tuning report's six project fields as profile values, one key per field
 * under the TuningReport section. A field never stored reads as an empty string.
 */
#include "ReportProjectFields.h"

#include "platform/UserProfile.h"

namespace {

QString Key(const char *name)
{
    return QStringLiteral("TuningReport/") + QLatin1String(name);
}

} // namespace

TuningReportProject LoadReportProject()
{
    TuningReportProject p;
    p.project = ProfileValue(Key("project"));
    p.board = ProfileValue(Key("board"));
    p.customer = ProfileValue(Key("customer"));
    p.operatorName = ProfileValue(Key("operator"));
    p.firmware = ProfileValue(Key("firmware"));
    p.notes = ProfileValue(Key("notes"));
    return p;
}

void SaveReportProject(const TuningReportProject &p)
{
    SetProfileValue(Key("project"), p.project);
    SetProfileValue(Key("board"), p.board);
    SetProfileValue(Key("customer"), p.customer);
    // The operatorName field is stored under "operator", a key the profile's filter accepts.
    SetProfileValue(Key("operator"), p.operatorName);
    SetProfileValue(Key("firmware"), p.firmware);
    SetProfileValue(Key("notes"), p.notes);
}
