#pragma once

#include <array>
#include <cstdint>

// Which key number each channel of a run stands for, as edited with the key combos
// of the debugging page. Row r of the panel shows the channel of slot r; its combo
// selects item j = key j + 1. Kept apart from the widgets so the rules can be
// checked on their own.
struct KeyAssignment
{
    static constexpr int kRows = 32;

    int channelCount = 0;
    std::array<uint8_t, kRows> channelNumbers{};
    std::array<int, kRows> selected{};     // selected combo item per row, -1 none
    std::array<bool, kRows> duplicate{};   // duplicate mark per row (drawn red)
    std::array<int32_t, kRows> keyMap{};   // entry k: channel of key k + 1, or -1

    KeyAssignment();

    // Rebuilds the rows' selections from the key map for a new channel list:
    // rows whose key map entry names a channel of the run select that channel's
    // slot, the others take the first channel not yet used.
    void rebuild();
    // Row i's combo now selects item t. Marks both rows of a duplicate; a second
    // change that resolves the marks writes the key map.
    void changed(int row, int item);
};
