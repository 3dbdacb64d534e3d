#pragma once

#include "spectrum/NoiseSpectrum.h"

#include <QImage>
#include <QString>

#include <vector>

// The spectra of some keys as one chart: frequency on a logarithmic axis,
// counts RMS per bin on a logarithmic axis, a line per key in a colour of its
// own with its channel in the legend, the strongest tone of each key marked.
// `unit` names the frequency's unit ("Hz" or "周期/帧").
QImage DrawSpectrumChart(const std::vector<KeySpectrum> &keys, const QString &unit, QSize size = QSize(1000, 600));
