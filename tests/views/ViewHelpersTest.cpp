#include "views/AxisRangeProfile.h"
#include "views/ChannelColour.h"
#include "views/ScanInteger.h"
#include "views/WaveLayout.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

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

TEST(ChannelColour, TableEntries)
{
    EXPECT_EQ(ChannelColour(0), 0x00FF8080u);
    EXPECT_EQ(ChannelColour(15), 0x0040FF00u);
    EXPECT_EQ(ChannelColour(16), 0x00CCEDC7u);
    EXPECT_EQ(ChannelColour(32), 0x00FF80FFu);
    EXPECT_EQ(ChannelColour(43), 0x00000000u);
    EXPECT_EQ(ChannelColour(47), 0x00CBBFD8u);
    EXPECT_EQ(ChannelColour(63), 0x00CCEDC7u);
    EXPECT_EQ(ChannelColour(64), 0u);
}

class AxisRangeProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));
        QCoreApplication::setApplicationName(QStringLiteral("kelvra-views-profile-test"));
        QSettings().clear();
    }
    void TearDown() override { QSettings().clear(); }
};

TEST_F(AxisRangeProfileTest, DefaultsSectionsAndBadValues)
{
    EXPECT_EQ(LoadAxisRange(kBaseChart), (AxisRange{0, 3000}));
    EXPECT_EQ(LoadAxisRange(kCurrentChart), (AxisRange{0, 3000}));
    EXPECT_EQ(LoadAxisRange(kDifferenceChart), (AxisRange{-5, 5}));

    SaveAxisRange(kBaseChart, {10, 20});
    SaveAxisRange(kDifferenceChart, {-100, -50});
    QSettings settings;
    // The base chart lives in "RawData", the current chart in "BaseLine".
    EXPECT_EQ(settings.value(QStringLiteral("RawData/MIN")).toString(), "10");
    EXPECT_EQ(settings.value(QStringLiteral("RawData/MAX")).toString(), "20");
    EXPECT_FALSE(settings.contains(QStringLiteral("BaseLine/MIN")));
    EXPECT_EQ(LoadAxisRange(kDifferenceChart), (AxisRange{-100, -50}));

    settings.setValue(QStringLiteral("BaseLine/MIN"), QStringLiteral("12a"));
    settings.setValue(QStringLiteral("BaseLine/MAX"), QStringLiteral("abc"));
    settings.sync();
    EXPECT_EQ(LoadAxisRange(kCurrentChart), (AxisRange{12, 0}));

    // A reversed pair is returned as stored.
    SaveAxisRange(kBaseChart, {50, 5});
    EXPECT_EQ(LoadAxisRange(kBaseChart), (AxisRange{50, 5}));
}
