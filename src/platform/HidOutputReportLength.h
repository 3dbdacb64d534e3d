#pragma once

#include <cstdint>

// The output report length a HID report descriptor declares, counted as the
// host sees it: the longest output report plus one byte for the report id
// (also when the device uses no report ids). 0 when it declares no output.
int HidOutputReportLength(const uint8_t *descriptor, int size);
