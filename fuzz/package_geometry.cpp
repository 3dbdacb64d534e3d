// The package drawing for any pin count and area: when drawn, the body, the
// pin-1 mark and every pin box and number box lie inside the area, each side
// holds its share of pins numbered 1 to N once, and a click finds only pins
// whose box holds the point.
//
// Input: byte 0 the outline (ItemType), bytes 1-2 the pin count (little endian,
// at most 4095), then the area's left, top, width and height as 4-byte signed
// integers (missing bytes read 0), then click points as pairs of 2-byte offsets.

#include "FuzzTarget.h"

#include "chipconfig/PackageGeometry.h"

#include <cstdint>
#include <set>

namespace {

struct Input
{
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int32_t int32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return int32_t(v);
    }
};

bool inside(const PinRect &box, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    if (box.right <= box.left || box.bottom <= box.top)
        return true; // an empty box draws nothing and takes no click
    return box.left >= left && box.top >= top && box.right <= right && box.bottom <= bottom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{data, size};
    PackageType package;
    package.ItemType = in.byte();
    const int count = (in.byte() | (in.byte() << 8)) & 0xFFF;
    for (int n = 1; n <= count; ++n)
        package.Pins.append(n % 7 == 0 ? QStringLiteral("TK%1").arg(n % 40) : QStringLiteral("P%1").arg(n));
    const int32_t x = in.int32(), y = in.int32(), w = in.int32(), h = in.int32();
    // QRect itself keeps its right and bottom edges as int, and its width and
    // height overflow for a size of INT_MIN.
    const int64_t lastX = int64_t(x) + w - 1, lastY = int64_t(y) + h - 1;
    if (w == INT32_MIN || h == INT32_MIN || lastX > INT32_MAX || lastX < INT32_MIN || lastY > INT32_MAX
        || lastY < INT32_MIN)
        return 0;
    const QRect area(x, y, w, h);

    const PackageGeometry g = ComputePackageGeometry(package, area);
    if (!g.drawn) {
        FUZZ_CHECK(g.pins.isEmpty());
        return 0;
    }
    FUZZ_CHECK(package.ItemType == 0 || package.ItemType == 1);
    const int64_t left = area.left(), top = area.top();
    const int64_t right = left + int64_t(area.width()), bottom = top + int64_t(area.height());
    FUZZ_CHECK(g.body.right > g.body.left && g.body.bottom > g.body.top);
    FUZZ_CHECK(inside(g.body, left, top, right, bottom));
    FUZZ_CHECK(inside(g.pinMark, g.body.left, g.body.top, g.body.right, g.body.bottom));
    const int sides = package.ItemType == 0 ? 2 : 4;
    FUZZ_CHECK(g.pins.size() == qsizetype(count / sides * sides));
    std::set<int> numbers;
    for (const PinGeometry &pin : g.pins) {
        FUZZ_CHECK(pin.number >= 1 && pin.number <= count);
        FUZZ_CHECK(numbers.insert(pin.number).second);
        FUZZ_CHECK(pin.label == package.Pins[pin.number - 1]);
        FUZZ_CHECK(inside(pin.box, left, top, right, bottom));
        FUZZ_CHECK(inside(pin.numberRect, left, top, right, bottom));
    }
    for (int clicks = 0; clicks < 16 && in.at < size; ++clicks) {
        const int dx = in.byte() | (in.byte() << 8), dy = in.byte() | (in.byte() << 8);
        const QPoint p(int(left + dx % qMax<int64_t>(1, right - left)), int(top + dy % qMax<int64_t>(1, bottom - top)));
        for (const PinGeometry *pin : g.pinsAt(p))
            FUZZ_CHECK(pin->box.contains(p));
    }
    return 0;
}
