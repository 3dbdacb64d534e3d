/*
 * Tests the shown-keys state that clicks, Ctrl-clicks, check boxes and Solo change in a shared
 * atomic mask with one bit per channel. SetChannels gives the run's channels. Clicks then change
 * only those bits, the bits of other channels stay as they were, and each real change emits
 * changed with the new mask.
 */
#include "views/ShownKeys.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Sets bit c for each channel c, so Bits({3, 8}) is 0x108.
constexpr uint32_t Bits(std::initializer_list<int> channels)
{
    uint32_t m = 0;
    for (int c : channels)
        m |= 1u << c;
    return m;
}

TEST(ShownKeys, AClickShowsOneKeyAloneAndASecondClickShowsAllAgain)
{
    // A run on channels 3, 8 and 12. Each step: the mask before, the click,
    // the mask after.
    struct Case
    {
        const char *what;
        uint32_t before;
        int channel;
        bool ctrl;
        uint32_t after;
    };
    const uint32_t all = ~0u;
    // These are the bits of channels outside the run. Every expected mask keeps them, because
    // clicks change only run channels.
    const uint32_t outside = all & ~Bits({3, 8, 12});
    // A key counts as alone when it is the only one of the run's channels set, whatever other bits
    // hold. So a mask of just bit 8 is alone on 8.
    const Case cases[] = {
        {"a click: that key alone", all, 8, false, outside | Bits({8})},
        {"on the key alone: all again", outside | Bits({8}), 8, false, all},
        {"another key while one is alone", outside | Bits({8}), 3, false, outside | Bits({3})},
        {"alone after unticking the others counts as alone", Bits({8}), 8, false, all},
        {"Ctrl adds a key", outside | Bits({8}), 12, true, outside | Bits({8, 12})},
        {"Ctrl takes one away", all, 3, true, all & ~Bits({3})},
        {"Ctrl on the last one shown leaves none", outside | Bits({8}), 8, true, outside},
        {"channels outside the run keep their bits", Bits({3, 8, 20}), 3, false, Bits({3, 20})},
    };
    for (const Case &c : cases) {
        // A fresh mask and object for each case means the spy sees exactly one emission per click.
        std::atomic<uint32_t> mask{c.before};
        ShownKeys keys(mask);
        keys.SetChannels(Bits({3, 8, 12}));
        QSignalSpy told(&keys, &ShownKeys::changed);
        keys.Click(c.channel, c.ctrl);
        EXPECT_EQ(mask.load(), c.after) << c.what;
        ASSERT_EQ(told.count(), 1) << c.what;
        EXPECT_EQ(told.first().at(0).toUInt(), c.after) << c.what;
    }
}

TEST(ShownKeys, CheckBoxesSetOneKeyAndNoChangeSaysNothing)
{
    std::atomic<uint32_t> mask{~0u};
    ShownKeys keys(mask);
    keys.SetChannels(Bits({3, 8}));
    QSignalSpy told(&keys, &ShownKeys::changed);
    keys.SetShown(3, false);
    EXPECT_EQ(mask.load(), ~Bits({3}));
    EXPECT_TRUE(keys.Alone(8));
    EXPECT_FALSE(keys.Shown(3));
    keys.SetShown(3, false); // as it was: nobody is told
    // 35 modulo 32 is 3, so this shows channel 3 again and restores the full mask, which makes the
    // second change.
    keys.SetShown(35, true); // channel numbers count modulo 32, as the sets do
    EXPECT_EQ(mask.load(), ~0u);
    EXPECT_EQ(told.count(), 2);
    // Before the run's channels are known, every channel counts.
    std::atomic<uint32_t> early{~0u};
    ShownKeys unknown(early);
    // Without SetChannels, Solo(5) clears the other 31 bits, and a second Solo on the lone key
    // shows all of them.
    unknown.Solo(5);
    EXPECT_EQ(early.load(), Bits({5}));
    EXPECT_TRUE(unknown.Alone(5));
    unknown.Solo(5);
    EXPECT_EQ(early.load(), ~0u);
}

} // namespace
