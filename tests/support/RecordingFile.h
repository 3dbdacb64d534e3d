#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Writes a data file as a recording does: `frames` frames (sample numbers 0,
// 1, ...) on the given channels, base 1000 and current = base + difference,
// where difference(slot, i) is the difference value of slot at frame i.
// Returns the path, or an empty string when it could not be written.
QString WriteRecording(const QString &path, const std::vector<int> &channels, int frames,
                       const std::function<int16_t(int slot, int i)> &difference);
