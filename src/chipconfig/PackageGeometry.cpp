#include "PackageGeometry.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kPitch = 28;
constexpr int kPinStart = 8;  // offset of pin 0 from the body's top or left
constexpr int kPinLength = 22; // along the side
constexpr int kDualInlineInset = 140;
constexpr int kPinReach = 10; // distance of the pins' outer ends from the area's edge
constexpr int kNumberDepth = 22;
constexpr int kNumberGap = 2;

PinGeometry pin(PinGeometry::Side side, int number, const QStringList &labels, PinRect box,
                PinRect numberRect, Qt::Alignment alignment)
{
    PinGeometry p;
    p.side = side;
    p.number = number;
    p.label = labels[number - 1];
    p.box = box;
    p.numberRect = numberRect;
    p.numberAlignment = alignment;
    p.verticalLabel = side == PinGeometry::Bottom || side == PinGeometry::Top;
    p.channel = LabelChannel(p.label);
    return p;
}

} // namespace

int LabelChannel(const QString &label)
{
    const QString upper = label.toUpper();
    const qsizetype at = upper.indexOf(QStringLiteral("TK"));
    if (at < 0)
        return -1;
    int value = 0;
    qsizetype i = at + 2;
    for (; i < upper.size() && upper[i] >= u'0' && upper[i] <= u'9'; ++i) {
        value = value * 10 + (upper[i].unicode() - u'0');
        if (value > 31)
            return -1; // stops long runs of digits before they overflow
    }
    return i == at + 2 ? -1 : value;
}

QVector<const PinGeometry *> PackageGeometry::pinsAt(QPoint p) const
{
    QVector<const PinGeometry *> hits;
    if (!drawn || !area.contains(p))
        return hits;
    for (const PinGeometry &pin : pins) {
        if (pin.box.contains(p))
            hits.append(&pin);
    }
    return hits;
}

PackageGeometry ComputePackageGeometry(const PackageType &package, const QRect &area)
{
    PackageGeometry g;
    g.area = area;
    // Edges one past the area, which for an area at the end of the int range
    // would not fit an int: such an area draws nothing.
    const qint64 right = qint64(area.left()) + area.width(), bottom = qint64(area.top()) + area.height();
    if (right > INT_MAX || bottom > INT_MAX)
        return g;
    const int L = area.left(), T = area.top();
    const int R = int(right), B = int(bottom);
    const qint64 H = qint64(B) - T;
    const qsizetype count = package.Pins.size();
    const QStringList &labels = package.Pins;

    if (package.ItemType == 0) {
        const qsizetype h = count / 2;
        const qint64 m = (H - (kPitch * qint64(h) + 10)) / 2;
        if (m < 0 || qint64(R) - kDualInlineInset <= qint64(L) + kDualInlineInset)
            return g;
        g.body = {L + kDualInlineInset, T + int(m), R - kDualInlineInset, B - int(m)};
    } else if (package.ItemType == 1) {
        const qsizetype q = count / 4;
        const qint64 m = (H - (kPitch * qint64(q) + 10)) / 2;
        if (m < kPinReach || 2 * m >= qint64(area.width()))
            return g;
        // The bottom and top pins run along the width from the body's left: in
        // an area narrower than it is high they must still end inside it.
        if (q > 0 && L + m + kPinStart + kPitch * (q - 1) + kPinLength > R)
            return g;
        g.body = {L + int(m), T + int(m), R - int(m), B - int(m)};
    } else {
        return g;
    }
    g.drawn = true;
    // Plain names rather than a structured binding: lambdas below capture them.
    const int bl = g.body.left, bt = g.body.top, br = g.body.right, bb = g.body.bottom;
    // A body without pins may be smaller than the mark: the mark stays inside.
    g.pinMark = {bl + 2, bt + 2, std::min(bl + 12, br), std::min(bt + 12, bb)};

    const int N = int(count);
    const int perSide = package.ItemType == 0 ? N / 2 : N / 4;
    auto row = [&](int k) { return std::pair{bt + kPinStart + kPitch * k, bt + kPinStart + kPinLength + kPitch * k}; };
    auto column = [&](int k) { return std::pair{bl + kPinStart + kPitch * k, bl + kPinStart + kPinLength + kPitch * k}; };
    auto leftPin = [&](int k, int number) {
        const auto [y1, y2] = row(k);
        return pin(PinGeometry::Left, number, labels, {L + kPinReach, y1, bl, y2},
                   {bl + kNumberGap, y1, bl + kNumberDepth, y2}, Qt::AlignLeft | Qt::AlignVCenter);
    };
    auto rightPin = [&](int k, int number) {
        const auto [y1, y2] = row(k);
        return pin(PinGeometry::Right, number, labels, {br, y1, R - kPinReach, y2},
                   {br - kNumberDepth, y1, br - kNumberGap, y2}, Qt::AlignRight | Qt::AlignVCenter);
    };

    if (package.ItemType == 0) {
        for (int k = 0; k < perSide; ++k)
            g.pins.append(leftPin(k, k + 1));
        for (int k = 0; k < perSide; ++k)
            g.pins.append(rightPin(k, N - k));
        return g;
    }
    const int q = perSide;
    for (int k = 0; k < q; ++k)
        g.pins.append(leftPin(k, k + 1));
    for (int k = 0; k < q; ++k) {
        const auto [x1, x2] = column(k);
        g.pins.append(pin(PinGeometry::Bottom, q + k + 1, labels, {x1, bb, x2, B - kPinReach},
                          {x1, bb - kNumberDepth, x2, bb - kNumberGap}, Qt::AlignHCenter | Qt::AlignBottom));
    }
    for (int k = 0; k < q; ++k)
        g.pins.append(rightPin(k, 3 * q - k));
    for (int k = 0; k < q; ++k) {
        const auto [x1, x2] = column(k);
        g.pins.append(pin(PinGeometry::Top, N - k, labels, {x1, T + kPinReach, x2, bt},
                          {x1, bt + kNumberGap, x2, bt + kNumberDepth}, Qt::AlignHCenter | Qt::AlignTop));
    }
    return g;
}
