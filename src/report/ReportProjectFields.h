#pragma once

#include "TuningReportFacts.h"

// The report's project fields, remembered per user between starts (the
// application's settings), so they are typed once per project. The chip is
// not kept: "配置" owns it and hands it over each time.
TuningReportProject LoadReportProject();
void SaveReportProject(const TuningReportProject &project);
