#include "acquisition/KeyAssignment.h"

#include <gtest/gtest.h>

namespace {

KeyAssignment run(std::initializer_list<int> channels)
{
    KeyAssignment keys;
    int slot = 0;
    for (int ch : channels)
        keys.channelNumbers[slot++] = uint8_t(ch);
    keys.channelCount = slot;
    return keys;
}

} // namespace

TEST(KeyAssignment, FreshRunNumbersTheKeysInSlotOrder)
{
    KeyAssignment keys = run({3, 8, 12});
    keys.rebuild();
    EXPECT_EQ(keys.selected[0], 0);
    EXPECT_EQ(keys.selected[1], 1);
    EXPECT_EQ(keys.selected[2], 2);
    EXPECT_EQ(keys.keyMap[0], 3);
    EXPECT_EQ(keys.keyMap[1], 8);
    EXPECT_EQ(keys.keyMap[2], 12);
    EXPECT_EQ(keys.keyMap[3], -1);
}

TEST(KeyAssignment, RebuildKeepsKnownKeysAndFillsTheRest)
{
    KeyAssignment keys = run({3, 8, 12});
    keys.keyMap[0] = 12; // key 1 is channel 12 from an earlier run
    keys.keyMap[1] = 40; // names no channel of this run
    keys.rebuild();
    EXPECT_EQ(keys.selected[0], 2);
    EXPECT_EQ(keys.selected[1], 0);
    EXPECT_EQ(keys.selected[2], 1);
    EXPECT_EQ(keys.keyMap[0], 12);
    EXPECT_EQ(keys.keyMap[1], 3);
    EXPECT_EQ(keys.keyMap[2], 8);
}

TEST(KeyAssignment, AKeyMapNamingAMissingChannelIsRebuiltDownToTheLastRow)
{
    // Key 1 names a channel this run lacks, key 2 none, key 3 the first slot's
    // channel: the rows without a channel take the unused ones in slot order,
    // the last row included.
    KeyAssignment keys = run({3, 8, 12});
    keys.keyMap[0] = 40;
    keys.keyMap[1] = -1;
    keys.keyMap[2] = 3;
    keys.rebuild();
    EXPECT_EQ(keys.keyMap[0], 8);
    EXPECT_EQ(keys.keyMap[1], 12);
    EXPECT_EQ(keys.keyMap[2], 3);
    EXPECT_EQ(keys.selected[0], 1);
    EXPECT_EQ(keys.selected[1], 2);
    EXPECT_EQ(keys.selected[2], 0);
    EXPECT_EQ(keys.keyMap[3], -1);
}

TEST(KeyAssignment, ExchangingTwoKeysTakesTwoChanges)
{
    KeyAssignment keys = run({3, 8, 12});
    keys.rebuild();

    keys.changed(0, 1); // row 0 picks Key2, which row 1 shows
    EXPECT_TRUE(keys.duplicate[0]);
    EXPECT_TRUE(keys.duplicate[1]);
    EXPECT_FALSE(keys.duplicate[2]);
    EXPECT_EQ(keys.keyMap[0], 3); // unchanged so far
    EXPECT_EQ(keys.keyMap[1], 8);

    keys.changed(1, 0); // row 1 picks Key1: both marks resolve
    EXPECT_FALSE(keys.duplicate[0]);
    EXPECT_FALSE(keys.duplicate[1]);
    EXPECT_EQ(keys.keyMap[1], 3);  // key 2 = row 0's channel
    EXPECT_EQ(keys.keyMap[0], 8);  // key 1 = row 1's channel
    EXPECT_EQ(keys.keyMap[2], 12);
}

TEST(KeyAssignment, ChangesWithoutDuplicatesWriteNothing)
{
    KeyAssignment keys = run({3, 8, 12, 20});
    keys.channelCount = 3; // row 3 is beyond the run
    keys.rebuild();
    const auto before = keys.keyMap;
    keys.changed(2, 3);    // Key4 is free among the rows of the run
    EXPECT_EQ(keys.keyMap, before);
    EXPECT_FALSE(keys.duplicate[2]);
    keys.changed(1, -1);   // nothing selected: ignored
    EXPECT_EQ(keys.selected[1], 1);
}

TEST(KeyAssignment, AMarkSharedWithAThirdRowStays)
{
    KeyAssignment keys = run({3, 8, 12});
    keys.rebuild();
    keys.changed(0, 2); // rows 0 and 2 both Key3
    keys.changed(1, 2); // row 1 too: all three marked
    EXPECT_TRUE(keys.duplicate[0] && keys.duplicate[1] && keys.duplicate[2]);
    keys.changed(1, 1); // row 1 back to Key2: rows 0 and 2 still share Key3
    EXPECT_TRUE(keys.duplicate[0]);
    EXPECT_TRUE(keys.duplicate[2]);
    EXPECT_FALSE(keys.duplicate[1]);
    EXPECT_EQ(keys.keyMap[1], 8);
}
