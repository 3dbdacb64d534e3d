#pragma once

#include <cstdint>

// The channel colour table shared by the waveform view and the debugging page's
// swatches. Entry s colours slot s; entry 32 + s colours the current values of
// slot s when base and current share one chart. Values are COLORREF (0x00BBGGRR).
constexpr int kChannelColourCount = 64;

// The charts are drawn on white; a line, legend entry or swatch must stand at
// least 3:1 against it (the contrast asked of graphics that carry meaning).
constexpr uint32_t kChartBackground = 0x00FFFFFF;
constexpr double kMinimumLineContrast = 3.0;

// The entry at index (0 to 63), darkened in its own hue where it would stand
// less than 3:1 against the charts' white; any other index gives black.
uint32_t ChannelColour(int index);

// Relative luminance (0 black to 1 white) and contrast ratio (1 to 21) of
// COLORREF colours, as accessibility guidelines define them.
double RelativeLuminance(uint32_t colour);
double ContrastRatio(uint32_t a, uint32_t b);
// The colour itself when it stands `ratio` against `background`, else the
// lightest colour of its hue that does.
uint32_t DarkenedToContrast(uint32_t colour, uint32_t background, double ratio);
