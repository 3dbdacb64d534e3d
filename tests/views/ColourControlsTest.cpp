/*
 * Checks two colour widgets. The swatch starts on the palette's button colour with black text, and
 * a new colour fills its whole painted background. The combo box maps state 0 to white and state 1
 * to red, in both its stored colour and its palette.
 */
#include "views/CColorStatic.h"
#include "views/CMyComboBox.h"
#include "views/ChannelColour.h"
#include "views/ColorRefToQColor.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(CColorStatic, StartsOnButtonFaceAndTakesNewColours)
{
    CColorStatic swatch;
    EXPECT_EQ(swatch.BkColor(), QColorToColorRef(QApplication::palette().color(QPalette::Button)));
    EXPECT_EQ(swatch.palette().color(QPalette::WindowText), QColor(Qt::black));
    swatch.SetBkColor(ChannelColour(1)); // 0x00FF0000 is blue
    EXPECT_EQ(swatch.palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_TRUE(swatch.autoFillBackground());
    swatch.resize(20, 10);
    // Grabbing renders the widget, so the pixel check shows that the Window colour is actually
    // painted, not only held in the palette.
    const QImage image = swatch.grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 5), QColor(0, 0, 255));
}

TEST(CMyComboBox, StateZeroIsWhiteAndOneIsRed)
{
    CMyComboBox combo;
    EXPECT_EQ(combo.State(), 0);
    EXPECT_EQ(combo.palette().color(QPalette::Button), QColor(Qt::white));
    combo.SetState(1);
    // In this layout the low byte is red, so 0x000000FF must come out as QColor(255, 0, 0).
    EXPECT_EQ(combo.BackgroundColour(), 0x000000FFu);
    EXPECT_EQ(combo.palette().color(QPalette::Button), QColor(255, 0, 0));
    combo.SetState(0);
    EXPECT_EQ(combo.palette().color(QPalette::Base), QColor(Qt::white));
}
