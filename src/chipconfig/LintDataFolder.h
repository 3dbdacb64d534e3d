#pragma once

#include <QString>
#include <QVector>

// One problem in a Data folder: the file, the line (from 1; 0 when the problem
// belongs to the file as a whole) and what is wrong.
struct LintFinding
{
    QString file;
    int line = 0;
    QString message;

    bool operator==(const LintFinding &) const = default;
};

// Checks a Data folder the way its maintainer needs before shipping it. The
// chip definitions are read by the same loader as the program; every finding
// says what the program makes of the fault:
// - a chip definition that cannot be read or is no text;
// - keys the program reads that are absent (and the default they take),
//   integer values that are no number, values outside their range;
// - repeated sections and keys (the first one wins), and two files that name
//   the same chip (the later one replaces the earlier);
// - package pin counts against the pin labels, and pin labels naming channels
//   that no template of the chip defines;
// - for every template the name rule expects (language x variant): present,
//   readable, each option's SaveCfg a valid pattern matching exactly one
//   define, each EnTk define with its threshold define, and the values the
//   template holds inside the chip's ranges.
// Findings come per file, in line order within each check.
QVector<LintFinding> LintDataFolder(const QString &dataFolder);
