#pragma once

#include "ChipDefinition.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

// A rectangle as the drawing interface gives it: left and top inside, right and
// bottom outside. A box whose right or bottom does not exceed its left or top
// contains no point.
struct PinRect
{
    int left = 0, top = 0, right = 0, bottom = 0;

    bool contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    QRect toRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const PinRect &) const = default;
};

// One drawn pin.
struct PinGeometry
{
    enum Side { Left, Bottom, Right, Top };
    Side side = Left;
    int number = 0;       // 1-based, counter-clockwise from the top of the left side
    QString label;        // as the chip definition gives it
    PinRect box;          // the pin box, also the area that takes clicks
    PinRect numberRect;
    Qt::Alignment numberAlignment;
    bool verticalLabel = false; // bottom and top sides of a four-sided package
    int channel = -1;           // the touch channel the label names, or -1
};

// The drawing of a package in an area: the body, the pin-1 mark and the pins in
// drawing order (sides left, right for a dual in-line package; left, bottom,
// right, top for a four-sided one; pins in order along each side). Paint and
// click both use it, so what takes a click is exactly what is drawn.
struct PackageGeometry
{
    bool drawn = false; // false: nothing to draw, nothing takes clicks
    QRect area;
    PinRect body;
    PinRect pinMark; // inside the body; smaller than 10 x 10 only in a body too small for it
    QVector<PinGeometry> pins;

    // The pins whose box holds the point (inside the area only), in drawing order.
    QVector<const PinGeometry *> pinsAt(QPoint p) const;
};

// Outline by the package's ItemType: 0 dual in-line (N div 2 pins a side, a last
// odd pin not drawn), 1 four sides (N div 4 pins a side, the rest not drawn), any
// other value nothing. A package whose pins do not fit the area's height is not
// drawn either: its margin would be negative, or, on four sides, its pin boxes
// would turn inside out. Nor is a four-sided one whose bottom and top pins would
// run past the area's right edge, or an area whose far edges pass the int range.
PackageGeometry ComputePackageGeometry(const PackageType &package, const QRect &area);

// The channel a pin label names: the first "TK" of the upper-cased label followed
// at once by decimal digits, their value when it is 0 to 31; otherwise -1.
int LabelChannel(const QString &label);
