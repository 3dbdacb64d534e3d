/*
 * Inclusive check of a threshold against the chip's minimum and maximum limits.
 */
#include "ThresholdInRange.h"

bool ThresholdInRange(const ChipDefinition &chip, uint32_t threshold)
{
    return threshold >= uint32_t(chip.Threshold_Min) && threshold <= uint32_t(chip.Threshold_Max);
}
