#pragma once

// The messages between the reader, the debugging page, the views and the key test.
// Each is delivered synchronously: the sender waits until the receiver has handled it.
namespace WindowMessage {
constexpr int WM_USER = 0x400;
constexpr int WM_SAMPLE_SET = WM_USER + 100;      // 0x464: a sample set is ready
constexpr int WM_SHOW_CURRENT = WM_USER + 101;    // 0x465: show or hide current values
constexpr int WM_SHOW_BASE = WM_USER + 102;       // 0x466: show or hide base values
constexpr int WM_SPLIT_WAVES = WM_USER + 103;     // 0x467: one chart per value kind or one
constexpr int WM_ACQUISITION_END = WM_USER + 104; // 0x468: acquisition ended / key test closed
constexpr int WM_KEY_TEST_DONE = WM_USER + 105;   // 0x469: the key test needs no more data
} // namespace WindowMessage
