#pragma once

#include <cstdint>

// The channel colour table shared by the waveform view and the debugging page's
// swatches. Entry s colours slot s; entry 32 + s colours the current values of
// slot s when base and current share one chart. Values are COLORREF (0x00BBGGRR).
constexpr int kChannelColourCount = 64;

// The entry at index (0 to 63); any other index gives black.
uint32_t ChannelColour(int index);
