#pragma once

#include "keytest/KeyTestPacing.h"
#include "keytest/KeyTestRecord.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <vector>

// What the engineer fills in once per project for the report's first page
// (remembered, ReportProjectFields), and the chip chosen on "配置".
struct TuningReportProject
{
    QString project;
    QString board;
    QString customer;
    QString operatorName;
    QString firmware;
    QString chip; // model and package, as "配置" shows them
    QString notes;
    bool operator==(const TuningReportProject &) const = default;
};

// Everything a tuning report states: where the test ran, with what, and
// every key the test kept. Texts that are not known (a recording has no baud
// rate, frame type or chip identifier) are "-".
struct TuningReportFacts
{
    QDateTime when;
    QString source = QStringLiteral("-");     // the port, or the data file of an offline test
    QString baud = QStringLiteral("-");
    QString frameType = QStringLiteral("-");
    QString chipId = QStringLiteral("-");
    int64_t startSample = -1;                 // the sample number of the test's first frame; -1 unknown
    int percent = 40;                         // the suggestion's percentage, 1 to 100 (0: none)
    QString writtenBackTo;                    // the config header written back, empty when none
    int writtenBackPercent = 0;               // the percentage it was written with
    uint32_t minimumThreshold = 0;
    std::vector<KeyRecord> keys;              // the tested keys, in test order
    QVector<int> untested;                    // channels of keys the test did not reach
    TuningReportProject project;
    KeyTestPacing pacing;                     // the frame rate and the limits the test ran with
};

// The chip identifier as the report states it: frame types 0 to 3 carry
// none ("设备未提供"), -1 is not known ("-"), else "0x1234 (4660)".
QString ReportChipIdText(int32_t frameType, int32_t chipId);
