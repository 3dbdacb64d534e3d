#include "ChannelColour.h"

namespace {
constexpr uint32_t kSpare = 0x00CCEDC7;

constexpr uint32_t kTable[kChannelColourCount] = {
    0x00FF8080, 0x00FF0000, 0x00008000, 0x00000080, 0x00FF00FF, 0x000000FF, 0x0080FF80, 0x00FFFF80,
    0x00FF8000, 0x004080FF, 0x0080FFFF, 0x008080FF, 0x00404080, 0x00400040, 0x00008080, 0x0040FF00,
    kSpare, kSpare, kSpare, kSpare, kSpare, kSpare, kSpare, kSpare,
    kSpare, kSpare, kSpare, kSpare, kSpare, kSpare, kSpare, kSpare,
    0x00FF80FF, 0x00808080, 0x00808000, 0x008000FF, 0x00FF0080, 0x00800000, 0x00800040, 0x00404040,
    0x00004040, 0x00804040, 0x00404000, 0x00000000, 0x00DFE5FC, 0x0070C2F9, 0x00806900, 0x00CBBFD8,
    kSpare, kSpare, kSpare, kSpare, kSpare, kSpare, kSpare, kSpare,
    kSpare, kSpare, kSpare, kSpare, kSpare, kSpare, kSpare, kSpare,
};
} // namespace

uint32_t ChannelColour(int index)
{
    if (index < 0 || index >= kChannelColourCount)
        return 0;
    return kTable[index];
}
