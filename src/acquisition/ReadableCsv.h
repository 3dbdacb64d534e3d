#pragma once

#include <QByteArray>

#include <cstdint>

struct SampleSet;

// Data as UTF-8 CSV with readable column names, for spreadsheets and scripts:
//   sample,TK03_base,TK03_current,TK03_diff,TK08_base,...
// one line per frame, LF line ends. The data file itself stays UTF-16 (its
// format is shared with other tools); this is the form to hand elsewhere.

// The header line (with its line end) for the given channel numbers.
QByteArray ReadableCsvHeader(const uint8_t *channelNumbers, int channelCount);

// Appends the set's frames, every slot of the set in order, one line each.
void AppendReadableCsvRows(const SampleSet &set, QByteArray &out);
