#pragma once

#include "ChipDefinition.h"

#include <cstdint>

// Whether the configuration page takes a channel threshold for the chip: both
// limits compared as unsigned 32-bit numbers.
bool ThresholdInRange(const ChipDefinition &chip, uint32_t threshold);
