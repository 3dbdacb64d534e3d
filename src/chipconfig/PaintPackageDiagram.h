#pragma once

#include "ChipDefinition.h"
#include "PackageGeometry.h"

class QFont;
class QPainter;

// Draws a package: the body, the pin-1 mark, and every pin's number, box and label.
// A channel pin whose channel is enabled is filled red. Pin numbers and horizontal
// labels use the given font; the labels of the top and bottom sides are drawn one
// character at a time, reading upward, in a 12-pixel font of the same family.
void PaintPackageDiagram(QPainter &painter, const PackageGeometry &geometry,
                         const ChipDefinition &chip, const QFont &font);
