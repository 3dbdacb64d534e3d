#include "ChannelColour.h"

#include <array>
#include <cmath>

namespace {
// Slots 0 to 15 and their current values (32 to 47) are the tool's own
// colours; pale ones among them are darkened when shown (ChannelColour).
constexpr uint32_t kTable[kChannelColourCount] = {
    0x00FF8080, 0x00FF0000, 0x00008000, 0x00000080, 0x00FF00FF, 0x000000FF, 0x0080FF80, 0x00FFFF80,
    0x00FF8000, 0x004080FF, 0x0080FFFF, 0x008080FF, 0x00404080, 0x00400040, 0x00008080, 0x0040FF00,
    // Slots 16 to 31: picked to stand 3:1 on white and apart from every other
    // entry as shown.
    0x00550099, 0x00EE4400, 0x004422EE, 0x00DD9944, 0x00BB00FF, 0x00CC2299, 0x009966AA, 0x00225500,
    0x00004477, 0x00880099, 0x000088BB, 0x00BB4422, 0x000011BB, 0x00AA55EE, 0x00668866, 0x00CC7799,
    0x00FF80FF, 0x00808080, 0x00808000, 0x008000FF, 0x00FF0080, 0x00800000, 0x00800040, 0x00404040,
    0x00004040, 0x00804040, 0x00404000, 0x00000000, 0x00DFE5FC, 0x0070C2F9, 0x00806900, 0x00CBBFD8,
    // Current values of slots 16 to 31, picked the same way.
    0x00446677, 0x00779900, 0x00BB4488, 0x00AA7777, 0x00664466, 0x004400BB, 0x000055EE, 0x00BB6600,
    0x00DD44DD, 0x00006644, 0x00009966, 0x00773377, 0x00CC0044, 0x00FF6699, 0x004466AA, 0x007755FF,
};

double Linear(uint32_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint32_t Scaled(uint32_t colour, double factor)
{
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= uint32_t(std::lround(((colour >> shift) & 0xFF) * factor)) << shift;
    return out;
}

} // namespace

double RelativeLuminance(uint32_t colour)
{
    return 0.2126 * Linear(colour & 0xFF) + 0.7152 * Linear((colour >> 8) & 0xFF)
        + 0.0722 * Linear((colour >> 16) & 0xFF);
}

double ContrastRatio(uint32_t a, uint32_t b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t DarkenedToContrast(uint32_t colour, uint32_t background, double ratio)
{
    colour &= 0x00FFFFFF;
    // Every channel scaled by one factor keeps the hue; the factor falls in
    // small steps, so the colour is the lightest of its hue that reaches the ratio.
    for (int step = 100; step >= 0; --step) {
        const uint32_t candidate = Scaled(colour, step / 100.0);
        if (ContrastRatio(candidate, background) >= ratio)
            return candidate;
    }
    return 0;
}

uint32_t ChannelColour(int index)
{
    // Entries too pale to see on the charts' white are darkened once, here,
    // so that lines, legends and swatches all show the same colour.
    static const std::array<uint32_t, kChannelColourCount> shown = [] {
        std::array<uint32_t, kChannelColourCount> table{};
        for (int i = 0; i < kChannelColourCount; ++i)
            table[size_t(i)] = DarkenedToContrast(kTable[i], kChartBackground, kMinimumLineContrast);
        return table;
    }();
    if (index < 0 || index >= kChannelColourCount)
        return 0;
    return shown[size_t(index)];
}
