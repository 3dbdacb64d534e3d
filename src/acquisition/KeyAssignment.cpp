/*
 * Keeps the per-row combo selections, the duplicate marks and the key map consistent. rebuild
 * derives the selections from keyMap when the channel list changes. changed applies a single combo
 * edit: it marks rows that share an item, and writes keyMap only when a marked row is left alone
 * on its item.
 */
#include "KeyAssignment.h"

#include <algorithm>
#include <vector>

KeyAssignment::KeyAssignment()
{
    selected.fill(-1);
    keyMap.fill(-1);
}

void KeyAssignment::rebuild()
{
    const int c = channelCount;
    std::vector<int> usedChannels;
    std::vector<bool> rowDone(kRows, false);

    for (int r = 0; r < c; ++r) {
        int choice = -1;
        // Every slot is checked, so if a channel number appears in two slots the last one is
        // selected, and each match is added to usedChannels.
        for (int j = 0; j < c; ++j) {
            if (channelNumbers[j] == keyMap[r]) {
                choice = j;
                usedChannels.push_back(channelNumbers[j]);
                rowDone[r] = true;
            }
        }
        if (choice >= 0)
            selected[r] = choice;
    }
    auto used = [&](int channel) {
        return std::find(usedChannels.begin(), usedChannels.end(), channel) != usedChannels.end();
    };
    // Rows without a match take the first channel no earlier row used. For channels {3,5,7} and
    // keyMap {5,-1,-1}: row 0 keeps slot 1, row 1 takes 3, row 2 takes 7.
    for (int r = 0; r < c; ++r) {
        if (rowDone[r])
            continue;
        int j = 0;
        while (j < c && used(channelNumbers[j]))
            ++j;
        if (j == c)
            j = 0; // every channel already has a key: fall back to the first
        rowDone[r] = true;
        usedChannels.push_back(channelNumbers[j]);
        keyMap[r] = channelNumbers[j];
        selected[r] = j;
        duplicate[r] = false;
    }
}

void KeyAssignment::changed(int row, int item)
{
    // Negative items and rows outside the run's channels are ignored.
    if (item < 0 || row < 0 || row >= channelCount)
        return;
    selected[row] = item;
    bool found = false;
    for (int r = 0; r < channelCount; ++r) {
        if (r == row)
            continue;
        if (selected[r] == item) {
            duplicate[r] = true;
            duplicate[row] = true;
            found = true;
        } else if (duplicate[r]) {
            // A marked row stays marked while some third row still shares its item; only a row
            // left alone is cleared and written back.
            bool sharedWithThird = false;
            for (int q = 0; q < channelCount; ++q)
                if (q != row && q != r && selected[q] == selected[r])
                    sharedWithThird = true;
            if (!sharedWithThird) {
                if (selected[r] >= 0 && selected[r] < kRows)
                    keyMap[selected[r]] = channelNumbers[r];
                duplicate[r] = false;
            }
        }
    }
    // No other row holds this item, so the edit ended this row's own duplicate: its channel
    // becomes key item + 1.
    if (!found && duplicate[row]) {
        duplicate[row] = false;
        keyMap[item] = channelNumbers[row];
    }
}
