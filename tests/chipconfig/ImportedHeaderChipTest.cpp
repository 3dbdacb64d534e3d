/*
 * Checks two helpers for imported chip headers: one takes the chip name from a header's path, and
 * one finds the list entry whose name starts with a given prefix.
 */
#include "chipconfig/ImportedHeaderChip.h"

#include <gtest/gtest.h>

TEST(ImportedHeaderChip, ChipNameFromTheFileNameAfterEitherSeparator)
{
    struct Case { const char *path; const char *chip; };
    // The name is read after the last "/" or "\", whichever comes later, and its part before the
    // first "_" is upper-cased; an m2 marker or an empty chip part gives "".
    const Case cases[] = {
        {"C:\\proj\\abc_touch_m0_lib_cfg.inc", "ABC"},
        {"/home/u/proj/qzk2316_TOUCH_LIB_CFG.h", "QZK2316"},
        {"/a_touch_lib_cfg/dir\\x_y_TOUCH_M1_LIB_CFG.H", "X"}, // the first "_" of the file name
        {"/a_touch_lib_cfg/touch_config.h", ""},                // only the folder is marked
        {"/p/_TOUCH_LIB_CFG.H", ""},                            // no chip part
        {"/p/abc_touch_m2_lib_cfg.h", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImportedHeaderChip(QString::fromUtf8(c.path)), QString::fromUtf8(c.chip)) << c.path;
}

TEST(ImportedHeaderChip, PrefixSearchStartsAtTheSecondEntryAndWrapsRound)
{
    const QStringList entries{"ABC", "ABCD", "QZK1", "QZK10"};
    struct Case { const char *prefix; int entry; };
    // "ABC" gives 1 because "ABCD" at index 1 is tried before the exact "ABC" at index 0; case is
    // ignored.
    const Case cases[] = {{"ABC", 1}, {"abc", 1}, {"ABCD", 1}, {"QZK1", 2}, {"QZK10", 3},
                          {"A", 1},   {"ABCDE", -1}, {"PROJ", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(FindChipEntry(entries, c.prefix), c.entry) << c.prefix;
    EXPECT_EQ(FindChipEntry({"ABC", "X"}, "AB"), 0); // the first entry is searched last
    EXPECT_EQ(FindChipEntry({"ABC"}, "ABC"), 0);
    EXPECT_EQ(FindChipEntry({}, "ABC"), -1);
}
