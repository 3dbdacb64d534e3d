#pragma once

#include <QRect>

#include <array>

// Where the three charts go in a client rectangle. Combined layout: the base
// chart fills it and the others are hidden. Split layout: the charts whose bits
// are set in visibilityMask (bit 0 base, 1 current, 2 difference) share it from
// top to bottom. A chart that is hidden gets an empty rectangle.
std::array<QRect, 3> WaveLayout(const QRect &client, unsigned visibilityMask, bool split);
