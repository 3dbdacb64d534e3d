/*
 * Walks a HID report descriptor item by item, tracking the global report size, count and id, with
 * push and pop. It adds the bits of every Output main item to the total of the report id in force.
 * The longest total, rounded up to bytes plus one id byte, is the result.
 */
#include "HidOutputReportLength.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct GlobalState
{
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

} // namespace

int HidOutputReportLength(const uint8_t *descriptor, int size)
{
    std::map<uint32_t, uint64_t> outputBits; // by report id
    std::vector<GlobalState> stack;
    GlobalState state;
    int i = 0;
    while (i < size) {
        const uint8_t prefix = descriptor[i];
        if (prefix == 0xFE) { // long item: data size, tag, data
            if (i + 1 >= size)
                break;
            // A long item is skipped whole: prefix, data size byte, tag byte and its data.
            i += 3 + descriptor[i + 1];
            continue;
        }
        // Size code 3 means four data bytes. For example, prefix 0x95 has size code 1 (one byte),
        // type 1 (global) and tag 9 (report count).
        const int dataBytes = (prefix & 3) == 3 ? 4 : (prefix & 3);
        // An item cut off by the descriptor's end stops the walk, and what was summed so far still
        // counts.
        if (i + 1 + dataBytes > size)
            break;
        uint32_t value = 0;
        for (int b = 0; b < dataBytes; ++b)
            value |= uint32_t(descriptor[i + 1 + b]) << (8 * b);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == 1) { // global
            switch (tag) {
            case 7: state.reportSize = value; break;
            case 8: state.reportId = value; break;
            case 9: state.reportCount = value; break;
            case 10: stack.push_back(state); break;
            case 11:
                if (!stack.empty()) {
                    state = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        } else if (type == 0 && tag == 9) { // main item: Output
            outputBits[state.reportId] += uint64_t(state.reportSize) * state.reportCount;
        }
        i += 1 + dataBytes;
    }
    uint64_t longest = 0;
    for (const auto &entry : outputBits)
        longest = std::max(longest, entry.second);
    if (longest == 0)
        return 0;
    // For example, a 65-bit longest report takes (65+7)/8 = 9 bytes, plus 1 gives 10. The result
    // is capped at 1 MiB so it fits an int.
    return int(std::min<uint64_t>((longest + 7) / 8 + 1, 1u << 20));
}
