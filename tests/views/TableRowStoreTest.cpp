/*
 * Tests the table store that turns sample sets into rows, with a TIME column followed by base,
 * current and difference columns for each channel slot. The columns are fixed by the first set
 * appended. The kind mask passed with each set decides which kinds of its rows are stored, and the
 * set's display mask decides which channels get cells, but neither mask changes the columns. Cells
 * never written read as empty strings. It also checks memory per row, clearing, and dropping the
 * oldest rows in whole chunks.
 */
#include "SampleSetMaker.h"
#include "views/TableRowStore.h"

#include <gtest/gtest.h>

TEST(TableRowStore, ColumnsComeFromTheFirstSampleSetWhateverTheMask)
{
    TableRowStore store;
    EXPECT_EQ(store.columnCount(), 0);
    // Three channels, the second (channel 5) outside the display mask.
    store.AppendSampleSet(*MakeSampleSet({0, 5, 2}, 4, 100, (1u << 0) | (1u << 2)), 7);
    ASSERT_EQ(store.columnCount(), 10);
    const char *headers[10] = {"TIME", "TK0_B", "TK0_R", "TK0_D", "TK5_B",
                               "TK5_R", "TK5_D", "TK2_B", "TK2_R", "TK2_D"};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(store.header(c), QLatin1String(headers[c]));
    ASSERT_EQ(store.rowCount(), 4u);
    // Row 3 is sample 100 + 3.
    EXPECT_EQ(store.cellText(3, 0), "103");
    // Slot 2, sample 3: base 1023, current 2005, difference -1.
    EXPECT_EQ(store.cellText(3, 7), "1023");
    EXPECT_EQ(store.cellText(3, 8), "2005");
    EXPECT_EQ(store.cellText(3, 9), "-1");
    // The cells of channel 5 stay empty even though the kind mask of 7 holds all three kinds.
    for (int c = 4; c <= 6; ++c)
        EXPECT_EQ(store.cellText(0, c), QString()) << c;
}

TEST(TableRowStore, KindMaskAppliesToRowsWrittenWhileItHeld)
{
    TableRowStore store;
    store.AppendSampleSet(*MakeSampleSet({1}, 2, 0), 7);
    // The unticked cases show the kind mask bits as 1 for base, 2 for current and 4 for
    // difference.
    store.AppendSampleSet(*MakeSampleSet({1}, 2, 2), 7 & ~1u); // base unticked
    store.AppendSampleSet(*MakeSampleSet({1}, 2, 4), 7 & ~2u); // current unticked
    // Row 1 is sample 1 of the first set, so its base is 1000 + 1.
    EXPECT_EQ(store.cellText(1, 1), "1001");
    EXPECT_EQ(store.cellText(2, 1), QString());
    EXPECT_EQ(store.cellText(2, 2), "2000");
    // Row 4 is sample 0 of the third set, written with base ticked.
    EXPECT_EQ(store.cellText(4, 1), "1000");
    EXPECT_EQ(store.cellText(4, 2), QString());
    EXPECT_EQ(store.cellText(5, 3), "-1");
}

TEST(TableRowStore, ExtremeValuesAndLaterSetsOfAnotherShape)
{
    TableRowStore store;
    // The first sample is 0xFFFFFFFE, so the second is 0xFFFFFFFF.
    auto set = MakeSampleSet({0, 1}, 2, 0xFFFFFFFFu - 1);
    set->baseValues[0][0] = 65535;
    set->currentValues[0][0] = 0;
    set->differenceValues[0][0] = -32768;
    set->differenceValues[0][1] = 32767;
    store.AppendSampleSet(*set, 7);
    // Values at both ends of the uint16 and int16 ranges come back unchanged.
    EXPECT_EQ(store.cellText(0, 1), "65535");
    EXPECT_EQ(store.cellText(0, 2), "0");
    EXPECT_EQ(store.cellText(0, 3), "-32768");
    EXPECT_EQ(store.cellText(1, 3), "32767");
    // Sample numbers are shown with "%d".
    EXPECT_EQ(store.cellText(1, 0), "-1");

    // A later set with three channels writes only the columns that exist; one
    // with a single channel leaves the second slot's cells empty.
    store.AppendSampleSet(*MakeSampleSet({0, 1, 2}, 1, 5), 7);
    store.AppendSampleSet(*MakeSampleSet({0}, 1, 6), 7);
    // The count is still 7, because the first set's two channels fixed the columns.
    EXPECT_EQ(store.columnCount(), 7);
    // Row 2, slot 1 of the three-channel set, has base 1000 + 10 × 1 + 0. Its third slot has no
    // columns to go into.
    EXPECT_EQ(store.cellText(2, 4), "1010");
    EXPECT_EQ(store.cellText(3, 4), QString());
    EXPECT_EQ(store.cellText(3, 1), "1000");
}

TEST(TableRowStore, ClearingForgetsRowsAndColumns)
{
    TableRowStore store;
    // A set with no samples still fixes the columns.
    store.AppendSampleSet(*MakeSampleSet({3, 4}, 0, 0), 7); // no samples: columns only
    EXPECT_EQ(store.columnCount(), 7);
    EXPECT_EQ(store.rowCount(), 0u);
    store.AppendSampleSet(*MakeSampleSet({3, 4}, 128, 0), 7);
    store.Clear();
    // A second Clear on an already empty store leaves it empty.
    store.Clear();
    EXPECT_EQ(store.columnCount(), 0);
    EXPECT_EQ(store.rowCount(), 0u);
    store.AppendSampleSet(*MakeSampleSet({9}, 1, 0), 7);
    EXPECT_EQ(store.header(1), "TK9_B");
}

TEST(TableRowStore, RowsCostTheirValuesAndLittleElse)
{
    TableRowStore store;
    std::vector<int> channels;
    for (int c = 0; c < 32; ++c)
        channels.push_back(c);
    auto set = MakeSampleSet(channels, 128, 0);
    for (int i = 0; i < 320; ++i)
        store.AppendSampleSet(*set, 7);
    const double perRow = double(store.bytes()) / double(store.rowCount());
    // The limit per row is 4 for the number, 2 for each of the 32 × 3 cells and 8 more, which is
    // 204 bytes.
    EXPECT_LE(perRow, 4 + 32 * 3 * 2 + 8);
}

TEST(TableRowStore, DroppingTheOldestRowsKeepsTheRestAndTheirEmptyCells)
{
    TableRowStore store;
    // 4096 rows with every cell, then 4096 without base cells, then 100 with all.
    for (int i = 0; i < 32; ++i)
        store.AppendSampleSet(*MakeSampleSet({2}, 128, uint32_t(i) * 128), 7);
    for (int i = 32; i < 64; ++i)
        store.AppendSampleSet(*MakeSampleSet({2}, 128, uint32_t(i) * 128), 6);
    store.AppendSampleSet(*MakeSampleSet({2}, 100, 64 * 128), 7);
    // The assertion that follows requires kRowsPerChunk to be 4096, because 8292 rows less one
    // chunk leaves 4196.
    store.DropOldestRows(TableRowStore::kRowsPerChunk);
    ASSERT_EQ(store.rowCount(), 4096u + 100u);
    // The first row left is sample 4096, written with mask 6, so its base cell is empty.
    EXPECT_EQ(store.cellText(0, 0), "4096");
    EXPECT_EQ(store.cellText(0, 1), QString());
    EXPECT_EQ(store.cellText(0, 2), "2000");
    EXPECT_EQ(store.cellText(4096, 0), "8192");
    EXPECT_EQ(store.cellText(4096, 1), "1000");
    // Only whole chunks go: the partly filled last one stays.
    store.DropOldestRows(3 * TableRowStore::kRowsPerChunk);
    EXPECT_EQ(store.rowCount(), 100u);
    // The last row is 8192 + 99.
    EXPECT_EQ(store.cellText(99, 0), "8291");
    store.AppendSampleSet(*MakeSampleSet({2}, 1, 9000), 7);
    // A row appended after dropping goes in at index 100, after the rows that stayed.
    EXPECT_EQ(store.cellText(100, 0), "9000");
}
