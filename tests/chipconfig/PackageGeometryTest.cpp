/*
 * Checks ComputePackageGeometry, which places a package's body, pin-1 mark, pin boxes and number
 * boxes inside a given rectangle, together with hit testing through pinsAt and the label parser
 * LabelChannel. Two helpers build a package of a given ItemType with pins labelled in order, and
 * read back the pin numbers in the order the geometry lists them. Exact coordinates are pinned for
 * the two-row outline (type 0) and the four-side outline (type 1). A table of types, pin counts
 * and areas then checks which layouts are drawn, how many pins appear, that the mark stays in the
 * body and that every pin box lies in the area.
 */
#include "chipconfig/PackageGeometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Labels run P1 to P<pins>, so a label read back names its 1-based position; zero pins gives an
// empty list.
PackageType package(int type, int pins)
{
    PackageType p;
    p.ItemType = uint8_t(type);
    for (int i = 1; i <= pins; ++i)
        p.Pins << QStringLiteral("P%1").arg(i);
    return p;
}

// Numbers come out in the order the geometry emits pins, which follows the outline's walk rather
// than 1 to n.
QVector<int> numbers(const PackageGeometry &g)
{
    QVector<int> out;
    for (const PinGeometry &pin : g.pins)
        out << pin.number;
    return out;
}

} // namespace

TEST(PackageGeometry, DualInLineCountsDownTheLeftAndUpTheRight)
{
    // Both heights check the odd pixel: m rounds down, so H = 400 gives m = 139 and a body 122
    // high, while H = 401 gives m = 139 and a body 123 high.
    for (int H : {400, 401}) {
        SCOPED_TRACE(H);
        const PackageGeometry g = ComputePackageGeometry(package(0, 8), QRect(0, 0, 380, H));
        ASSERT_TRUE(g.drawn);
        const int m = (H - 122) / 2;
        EXPECT_EQ(g.body, (PinRect{140, m, 240, H - m}));
        EXPECT_EQ(g.body.bottom - g.body.top, H == 400 ? 122 : 123);
        EXPECT_EQ(g.pinMark, (PinRect{142, m + 2, 152, m + 12}));
        // Four pins a side: the left column lists 1 to 4 going down, and the right column is
        // listed from the top starting at 8, so pin 5 ends at the bottom right.
        EXPECT_EQ(numbers(g), (QVector<int>{1, 2, 3, 4, 8, 7, 6, 5}));

        const PinGeometry &second = g.pins[1]; // left side, k = 1
        EXPECT_EQ(second.label, "P2");
        // Left boxes start 10 in from the area and end at the body's left edge, 140; pins step by
        // 28 (22 high, 6 apart), so the second starts at m + 8 + 28 = m + 36.
        EXPECT_EQ(second.box, (PinRect{10, m + 36, 140, m + 58}));
        EXPECT_EQ(second.numberRect, (PinRect{142, m + 36, 162, m + 58}));
        EXPECT_EQ(second.numberAlignment, Qt::AlignLeft | Qt::AlignVCenter);
        const PinGeometry &eighth = g.pins[4]; // right side, top
        EXPECT_EQ(eighth.label, "P8");
        EXPECT_EQ(eighth.box, (PinRect{240, m + 8, 370, m + 30}));
        // Right-side numbers sit inside the body against its right edge, 240 - 2 = 238, and are
        // right-aligned to meet their pins.
        EXPECT_EQ(eighth.numberRect, (PinRect{218, m + 8, 238, m + 30}));
        EXPECT_EQ(eighth.numberAlignment, Qt::AlignRight | Qt::AlignVCenter);
        for (const PinGeometry &pin : g.pins)
            EXPECT_FALSE(pin.verticalLabel);
    }
    // An odd count leaves the middle pin out.
    EXPECT_EQ(numbers(ComputePackageGeometry(package(0, 7), QRect(0, 0, 380, 400))),
              (QVector<int>{1, 2, 3, 7, 6, 5}));
}

TEST(PackageGeometry, FourSidesCountCounterClockwise)
{
    const QRect area(0, 0, 400, 400);
    const PackageGeometry g16 = ComputePackageGeometry(package(1, 16), area);
    ASSERT_TRUE(g16.drawn);
    // Sixteen pins give four per side, counting counter-clockwise: down the left, along the
    // bottom, up the right (listed 12 to 9 from the top), and leftward along the top (listed 16 to
    // 13 from the left).
    EXPECT_EQ(numbers(g16), (QVector<int>{1, 2, 3, 4, 5, 6, 7, 8, 12, 11, 10, 9, 16, 15, 14, 13}));
    const int m = (400 - 122) / 2;
    EXPECT_EQ(g16.body, (PinRect{m, m, 400 - m, 400 - m}));

    const PinGeometry &p5 = g16.pins[4]; // bottom, left end
    EXPECT_EQ(p5.label, "P5");
    // Bottom boxes run from the body's bottom edge to 390, stopping 10 short of the area's edge,
    // as the side boxes do.
    EXPECT_EQ(p5.box, (PinRect{m + 8, 400 - m, m + 30, 390}));
    EXPECT_EQ(p5.numberRect, (PinRect{m + 8, 400 - m - 22, m + 30, 400 - m - 2}));
    EXPECT_EQ(p5.numberAlignment, Qt::AlignHCenter | Qt::AlignBottom);
    // Only top and bottom pins get vertical labels; on the left and right sides the labels stay
    // horizontal.
    EXPECT_TRUE(p5.verticalLabel);
    const PinGeometry &p12 = g16.pins[8]; // right, top end
    EXPECT_EQ(p12.box, (PinRect{400 - m, m + 8, 390, m + 30}));
    EXPECT_FALSE(p12.verticalLabel);
    const PinGeometry &p15 = g16.pins[13]; // top, k = 1
    EXPECT_EQ(p15.label, "P15");
    EXPECT_EQ(p15.box, (PinRect{m + 36, 10, m + 58, m}));
    EXPECT_EQ(p15.numberRect, (PinRect{m + 36, m + 2, m + 58, m + 22}));
    EXPECT_EQ(p15.numberAlignment, Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_TRUE(p15.verticalLabel);

    // 18 pins: still four a side; 13 and 14 are left out.
    EXPECT_EQ(numbers(ComputePackageGeometry(package(1, 18), area)),
              (QVector<int>{1, 2, 3, 4, 5, 6, 7, 8, 12, 11, 10, 9, 18, 17, 16, 15}));
}

TEST(PackageGeometry, OutlinesThatCannotBeDrawnDrawNothing)
{
    struct Case
    {
        int type, pins;
        QRect area;
        bool drawn;
        int drawnPins;
    };
    // Pins per side round down, so 1 pin on two rows or 3 pins on four sides still draws a body,
    // but with no pins.
    const Case cases[] = {
        {2, 16, QRect(0, 0, 400, 400), false, 0},
        {255, 8, QRect(0, 0, 400, 400), false, 0},
        {0, 0, QRect(0, 0, 400, 400), true, 0}, // a body without pins
        {0, 1, QRect(0, 0, 400, 400), true, 0},
        {1, 3, QRect(0, 0, 400, 400), true, 0},
        {0, 1000, QRect(0, 0, 400, 400), false, 0}, // the margin would be negative
        {1, 1000, QRect(0, 0, 400, 400), false, 0},
        {0, 26, QRect(0, 0, 400, 400), true, 26},   // 28 * 13 + 10 = 374: fits
        {1, 52, QRect(0, 0, 400, 390), false, 0},   // margin 8: the boxes would turn inside out
        {1, 48, QRect(0, 0, 400, 400), true, 48},   // margin 27
        {0, 8, QRect(0, 0, 280, 400), false, 0},    // no room between the two rows
        {1, 16, QRect(0, 0, 0, 0), false, 0},
        {1, 120, QRect(0, 0, 200, 1000), false, 0}, // bottom pins would end at 917
        {1, 32, QRect(0, 0, 384, 416), true, 32},   // taller than wide, as on the page
        {0, 8, QRect(QPoint(INT_MAX - 499, 0), QPoint(INT_MAX, 399)), false, 0}, // its right edge is past INT_MAX
        {0, 1, QRect(0, 0, 400, 11), true, 0},      // a body 11 high: the pin-1 mark shrinks to fit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.pins);
        const PackageGeometry g = ComputePackageGeometry(package(c.type, c.pins), c.area);
        EXPECT_EQ(g.drawn, c.drawn);
        EXPECT_EQ(g.pins.size(), c.drawnPins);
        // A geometry that is not drawn must report no hits; the area's centre is the probe.
        if (!g.drawn)
            EXPECT_TRUE(g.pinsAt(QPoint(c.area.width() / 2, c.area.height() / 2)).isEmpty());
        if (g.drawn) {
            // The mark must stay inside the body in every drawn case, including the 11-high body
            // that forces it to shrink.
            EXPECT_GE(g.pinMark.left, g.body.left);
            EXPECT_GE(g.pinMark.top, g.body.top);
            EXPECT_LE(g.pinMark.right, g.body.right);
            EXPECT_LE(g.pinMark.bottom, g.body.bottom);
        }
        for (const PinGeometry &pin : g.pins) { // everything that takes clicks lies in the area
            // Box right and bottom are exclusive, so the last covered pixel is (right - 1, bottom
            // - 1).
            EXPECT_TRUE(c.area.contains(QPoint(pin.box.left, pin.box.top)));
            EXPECT_TRUE(c.area.contains(QPoint(pin.box.right - 1, pin.box.bottom - 1)));
        }
    }
}

TEST(PackageGeometry, LabelsNameAChannelByTheirFirstTk)
{
    struct Case { const char *label; int channel; };
    // Only the first TK counts, in any letter case: its digits, leading zeros allowed, must give 0
    // to 31. Missing digits, a value past 31, an overlong digit run or no TK at all give -1. A
    // later TK is not tried, as "TKA/TK5" shows.
    const Case cases[] = {
        {"P1.2/TK3", 3}, {"tk3", 3},      {"TK03", 3},  {"Tk31/X", 31}, {"TK0", 0},
        {"TKA/TK5", -1}, {"TK40", -1},    {"TK32", -1}, {"ADC3", -1},   {"", -1},
        {"TK", -1},      {"P0.0/TK12345678901234567890", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LabelChannel(c.label), c.channel) << c.label;
}

TEST(PackageGeometry, HitsTakeTheLeftAndTopEdgesOnlyInsideTheArea)
{
    // The area where the page has it: clicks arrive in page coordinates.
    const QRect area(500, 200, 380, 400);
    PackageType p = package(0, 8);
    // Only the second pin names a channel, so any hit on its box must report channel 3.
    p.Pins[1] = "P0.1/TK3";
    const PackageGeometry g = ComputePackageGeometry(p, area);
    const PinRect box = g.pins[1].box;
    // 510 is the area's left edge, 500, plus the 10 margin, so boxes are placed in page
    // coordinates and not relative to the area.
    EXPECT_EQ(box.left, 510);
    struct Case { int x, y; bool hit; };
    // The left and top edges are inside and the right and bottom edges are outside; a point within
    // the body is no hit.
    const Case cases[] = {
        {box.left, box.top, true},           {box.right - 1, box.bottom - 1, true},
        {box.right, box.top, false},         {box.left, box.bottom, false},
        {box.left - 1, box.top + 5, false},  {box.left + 5, box.top - 1, false},
        {g.body.left + 20, g.body.top + 20, false}, // the body
    };
    for (const Case &c : cases) {
        const auto hits = g.pinsAt(QPoint(c.x, c.y));
        EXPECT_EQ(!hits.isEmpty(), c.hit) << c.x << "," << c.y;
        if (!hits.isEmpty())
            EXPECT_EQ(hits[0]->channel, 3);
    }
}
