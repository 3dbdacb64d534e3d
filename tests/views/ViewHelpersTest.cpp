#include "views/AxisRangeProfile.h"
#include "views/ChannelColour.h"
#include "views/ScanInteger.h"
#include "views/WaveLayout.h"
#include "platform/UserProfile.h"

#include <QFile>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

TEST(ScanInteger, TakesALeadingNumberAndRefusesTheRest)
{
    struct Case
    {
        const char *text;
        std::optional<int> value;
    } cases[] = {
        {"12", 12},         {"12a", 12},       {"  -5", -5},     {"+7", 7},
        {"0", 0},           {"-2147483648", INT32_MIN},           {"2147483647", INT32_MAX},
        {"", std::nullopt}, {"abc", std::nullopt}, {"-", std::nullopt}, {"a12", std::nullopt},
        {"2147483648", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScanInteger(QString::fromLatin1(c.text)), c.value) << c.text;
    // Only the first 64 characters are read.
    EXPECT_EQ(ScanInteger(QString(64, QLatin1Char(' ')) + QStringLiteral("5")), std::nullopt);
}

TEST(WaveLayout, SplitsTheClientAreaByTheVisibilityMask)
{
    const QRect client(0, 0, 400, 301);
    struct Case
    {
        unsigned mask;
        bool split;
        QRect base, current, difference;
    } cases[] = {
        {7, false, QRect(0, 0, 400, 301), QRect(), QRect()},
        {4, false, QRect(0, 0, 400, 301), QRect(), QRect()},
        {4, true, QRect(), QRect(), QRect(0, 0, 400, 301)},
        {5, true, QRect(0, 0, 400, 150), QRect(), QRect(0, 150, 400, 151)},
        {6, true, QRect(), QRect(0, 0, 400, 150), QRect(0, 150, 400, 151)},
        {7, true, QRect(0, 0, 400, 100), QRect(0, 100, 400, 101), QRect(0, 201, 400, 100)},
    };
    for (const Case &c : cases) {
        const auto places = WaveLayout(client, c.mask, c.split);
        EXPECT_EQ(places[0], c.base) << c.mask << c.split;
        EXPECT_EQ(places[1], c.current) << c.mask << c.split;
        EXPECT_EQ(places[2], c.difference) << c.mask << c.split;
    }
}

namespace {
struct Lab
{
    double l, a, b;
};

// CIE L*a*b* of a COLORREF (0x00BBGGRR), sRGB with a D65 white.
Lab ToLab(uint32_t colorRef)
{
    auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(colorRef & 0xff), g = linear((colorRef >> 8) & 0xff), b = linear((colorRef >> 16) & 0xff);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Colour difference as the eye sees it (CIE 1976 delta E): about 2 is just
// noticeable, above 10 two thin lines are told apart at a glance.
double ColourDistance(uint32_t p, uint32_t q)
{
    const Lab a = ToLab(p), b = ToLab(q);
    return std::hypot(a.l - b.l, a.a - b.a, a.b - b.b);
}
} // namespace

TEST(ChannelColour, TableKeepsTheFixedEntries)
{
    EXPECT_EQ(kChannelColourCount, 64);
    EXPECT_EQ(ChannelColour(0), 0x00FF8080u);
    EXPECT_EQ(ChannelColour(1), 0x00FF0000u);
    EXPECT_EQ(ChannelColour(43), 0x00000000u);
    EXPECT_EQ(ChannelColour(-1), 0u);
    EXPECT_EQ(ChannelColour(64), 0u);
}

// Every colour a line, a legend entry or a swatch is drawn in stands at least
// 3:1 against the charts' white. The pale ones of the fixed table are the same
// hue darkened just enough (each channel scaled by one factor); the others
// are kept as they are.
TEST(ChannelColour, EveryColourStandsThreeToOneOnWhiteInItsOwnHue)
{
    struct Case {
        int entry;
        uint32_t fixed;
        uint32_t shown;
    };
    const Case darkened[] = {
        {6, 0x0080FF80, 0x0053A653},  {7, 0x00FFFF80, 0x00A1A151},  {9, 0x004080FF, 0x003A74E8},
        {10, 0x0080FFFF, 0x004C9696}, {11, 0x008080FF, 0x007272E3}, {15, 0x0040FF00, 0x002BAB00},
        {32, 0x00FF80FF, 0x00D66CD6}, {44, 0x00DFE5FC, 0x008C909F}, {45, 0x0070C2F9, 0x00528EB6},
        {47, 0x00CBBFD8, 0x00988FA2},
    };
    for (const Case &c : darkened) {
        EXPECT_EQ(ChannelColour(c.entry), c.shown) << c.entry;
        EXPECT_EQ(DarkenedToContrast(c.fixed, kChartBackground, 3.0), c.shown) << c.entry;
    }
    for (int i = 0; i < kChannelColourCount; ++i)
        EXPECT_GE(ContrastRatio(ChannelColour(i), kChartBackground), 3.0) << i;
    // The contrast itself, against the published figures for pure colours.
    EXPECT_NEAR(ContrastRatio(0x00000000, 0x00FFFFFF), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(0x000000FF, 0x00FFFFFF), 4.0, 0.01);  // red
    EXPECT_NEAR(ContrastRatio(0x0000FF00, 0x00FFFFFF), 1.37, 0.01); // green
    EXPECT_NEAR(ContrastRatio(0x00FFFFFF, 0x00FFFFFF), 1.0, 1e-9);
}

TEST(ChannelColour, EverySlotHasAColourOfItsOwnOnWhite)
{
    // Slots 0 to 31 differ pairwise; the closest fixed pair (slots 0 and 8) is
    // about 16 apart, so no added colour may come closer than that to any slot.
    for (int i = 0; i < 32; ++i)
        for (int j = i + 1; j < 32; ++j)
            EXPECT_GT(ColourDistance(ChannelColour(i), ChannelColour(j)), 15.0) << i << " " << j;

    // The added entries (16..31 and their current values 48..63) keep well
    // apart from all 64, since the combined layout shows all of them at once,
    // and from the white background.
    auto added = [](int e) { return (e >= 16 && e < 32) || e >= 48; };
    for (int i = 0; i < kChannelColourCount; ++i) {
        if (!added(i))
            continue;
        EXPECT_GT(ColourDistance(ChannelColour(i), 0x00FFFFFF), 30.0) << i;
        for (int j = 0; j < kChannelColourCount; ++j)
            if (j != i)
                EXPECT_GT(ColourDistance(ChannelColour(i), ChannelColour(j)), 20.0) << i << " " << j;
    }
}

class AxisRangeProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));
        QCoreApplication::setApplicationName(QStringLiteral("kelvra-views-profile-test"));
        QFile::remove(UserProfilePath()), ForgetUserProfile();
    }
    void TearDown() override { QFile::remove(UserProfilePath()), ForgetUserProfile(); }
};

TEST_F(AxisRangeProfileTest, DefaultsSectionsAndBadValues)
{
    EXPECT_EQ(LoadAxisRange(kBaseChart), (AxisRange{0, 3000}));
    EXPECT_EQ(LoadAxisRange(kCurrentChart), (AxisRange{0, 3000}));
    EXPECT_EQ(LoadAxisRange(kDifferenceChart), (AxisRange{-5, 5}));

    SaveAxisRange(kBaseChart, {10, 20});
    SaveAxisRange(kDifferenceChart, {-100, -50});
    // The base chart lives in "RawData", the current chart in "BaseLine".
    EXPECT_EQ(ProfileValue(QStringLiteral("RawData/MIN")), "10");
    EXPECT_EQ(ProfileValue(QStringLiteral("RawData/MAX")), "20");
    EXPECT_FALSE(ProfileContains(QStringLiteral("BaseLine/MIN")));
    EXPECT_EQ(LoadAxisRange(kDifferenceChart), (AxisRange{-100, -50}));

    SetProfileValue(QStringLiteral("BaseLine/MIN"), QStringLiteral("12a"));
    SetProfileValue(QStringLiteral("BaseLine/MAX"), QStringLiteral("abc"));
    EXPECT_EQ(LoadAxisRange(kCurrentChart), (AxisRange{12, 0}));

    // A reversed pair is returned as stored.
    SaveAxisRange(kBaseChart, {50, 5});
    EXPECT_EQ(LoadAxisRange(kBaseChart), (AxisRange{50, 5}));
}
