/*
 * Tests how a SampleTime turns sample numbers into seconds at a run's rate, how round tick steps
 * and their decimal places are chosen, and what text is shown for one hovered readout or for a
 * pair of cursors. Each case builds a SampleTime from a rate, or from nothing for an unknown rate,
 * and checks its outputs. CursorPairText takes an optional axis SampleTime, which decides whether
 * each cursor's own seconds appear, and a rate SampleTime, which is used for the difference line.
 */
#include "views/CursorPair.h"
#include "views/SampleTime.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SampleTime, SampleNumbersAsSecondsAtTheRunsRate)
{
    struct Case
    {
        double rate;
        bool known;
        // The cases show that the number of places rises with the rate: 100 gives 2, 200 gives 3,
        // 2000 gives 4, rates of 1 or less give 0, and 3e7 stops at six.
        int decimals;
        double sample;
        const char *seconds; // SecondsText(sample)
        const char *rateText;
    };
    // Worked case: 401 samples at 200 per second is 2.005 s with three places, and 3 samples at
    // 0.5 per second is 6 s.
    const Case cases[] = {
        {100, true, 2, 1234, "12.34 s", "100.0 帧/s"},
        {200, true, 3, 401, "2.005 s", "200.0 帧/s"},
        {2000, true, 4, 3, "0.0015 s", "2000.0 帧/s"},
        {99.7, true, 2, 997, "10.00 s", "99.7 帧/s"},
        {1, true, 0, 7, "7 s", "1.0 帧/s"},
        {0.5, true, 0, 3, "6 s", "0.5 帧/s"},
        {3e7, true, 6, 30, "0.000001 s", "30000000.0 帧/s"}, // no more places than six
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        const SampleTime time(c.rate);
        EXPECT_EQ(time.Known(), c.known);
        EXPECT_EQ(time.Rate(), c.rate);
        EXPECT_EQ(time.Decimals(), c.decimals);
        EXPECT_EQ(time.SecondsText(c.sample), QString::fromUtf8(c.seconds));
        EXPECT_EQ(time.RateText(), QString::fromUtf8(c.rateText));
        // Seconds divides by the rate and Sample multiplies back, so the round trip must return
        // the sample within double precision.
        EXPECT_DOUBLE_EQ(time.Seconds(c.sample), c.sample / c.rate);
        EXPECT_DOUBLE_EQ(time.Sample(time.Seconds(c.sample)), c.sample);
    }
    // A rate that cannot be one is not known, and says so.
    for (double bad : {0.0, -100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        const SampleTime time(bad);
        EXPECT_FALSE(time.Known());
        // Zero, a negative rate, NaN and infinity are all reported as a rate of 0, not as the
        // value given.
        EXPECT_EQ(time.Rate(), 0);
        EXPECT_EQ(time.RateText(), QStringLiteral("帧率未知"));
    }
}

TEST(SampleTime, TickStepsAreRoundSecondsAndTheirLabelsExact)
{
    struct Case
    {
        double span;
        int ticks;
        double step;
        int decimals;
    };
    // For example, 10 over 5 ticks is exactly 2, 14 over 5 is 2.8 and gives 2.5 with one place,
    // and 0.03 over 5 gives 0.005 with three places.
    const Case cases[] = {
        // The round step nearest to span / ticks, rather than always the next one up.
        {10, 5, 2, 0},       {2.0, 5, 0.5, 1}, {2.5, 5, 0.5, 1},   {1.2, 5, 0.2, 1},  {60, 5, 10, 0},
        {0.03, 5, 0.005, 3}, {7, 5, 2, 0},     {3600, 5, 1000, 0}, {1.1, 4, 0.25, 2}, {14, 5, 2.5, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.span << " / " << c.ticks);
        const double step = SecondsTickStep(c.span, c.ticks);
        EXPECT_DOUBLE_EQ(step, c.step);
        EXPECT_EQ(DecimalsForStep(step), c.decimals);
    }
    // A span of zero or below falls back to a step of 1.
    EXPECT_EQ(SecondsTickStep(0, 5), 1);
    EXPECT_EQ(SecondsTickStep(-3, 5), 1);
    // A step that no finite number of places shows exactly is capped at six, the same limit as
    // Decimals.
    EXPECT_EQ(DecimalsForStep(1.0 / 3), 6);
}

// Builds a found Readout. The kind picks the series label in the text, and 0, 1 and 2 each get
// their own label.
Readout At(int kind, int channel, uint32_t sample, int value)
{
    Readout r;
    r.found = true;
    r.kind = kind;
    r.channel = channel;
    r.sample = sample;
    r.value = value;
    return r;
}

TEST(CursorPair, TheReadoutGivesBothPointsAndTheirDifference)
{
    const SampleTime rate(100), unknown;
    CursorPair cursors;
    // With neither cursor found, the text is empty.
    EXPECT_TRUE(CursorPairText(cursors, &rate, rate).isEmpty());

    cursors.a = At(2, 3, 1200, 105);
    // A alone gives a single line and no difference line, and a null axis leaves out its seconds.
    EXPECT_EQ(CursorPairText(cursors, nullptr, rate), QStringLiteral("A  TK03 差值  样本 1200  值 105"));

    cursors.b = At(2, 3, 1450, 3);
    struct Case
    {
        const SampleTime *axis;
        const SampleTime &rate;
        const char *text;
    };
    // The difference line is B minus A: 1450 − 1200 = 250 samples, 250 / 100 = 2.50 s, and 3 − 105
    // = −102 in value. With an unknown rate, the seconds are dropped.
    const Case cases[] = {
        // Sample numbers on the axis: seconds only in the difference, with the rate used.
        {nullptr, rate,
         "A  TK03 差值  样本 1200  值 105\n"
         "B  TK03 差值  样本 1450  值 3\n"
         "B−A  250 样本  2.50 s  值 -102  （100.0 帧/s）"},
        // Seconds on the axis: each cursor's time too.
        {&rate, rate,
         "A  TK03 差值  样本 1200（12.00 s）  值 105\n"
         "B  TK03 差值  样本 1450（14.50 s）  值 3\n"
         "B−A  250 样本  2.50 s  值 -102  （100.0 帧/s）"},
        // A data file has no clock.
        {nullptr, unknown,
         "A  TK03 差值  样本 1200  值 105\n"
         "B  TK03 差值  样本 1450  值 3\n"
         "B−A  250 样本  值 -102  （帧率未知）"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CursorPairText(cursors, c.axis, c.rate), QString::fromUtf8(c.text));

    // B before A, on another series: negative differences, each line names its series.
    cursors.b = At(0, 17, 1000, 1120);
    cursors.a = At(1, 3, 1201, 2000);
    const SampleTime fast(2000);
    // At 2000 per second, 1000 − 1201 = −201 samples, which is −0.1005 s with four places. A's
    // line comes first even when B is earlier.
    EXPECT_EQ(CursorPairText(cursors, nullptr, fast), QStringLiteral("A  TK03 当前值  样本 1201  值 2000\n"
                                                                       "B  TK17 基值  样本 1000  值 1120\n"
                                                                       "B−A  -201 样本  -0.1005 s  值 -880  （2000.0 帧/s）"));
    // B alone.
    cursors.a = Readout{};
    // With A cleared, only B's line is left. With no difference line, the rate is not stated.
    EXPECT_EQ(CursorPairText(cursors, &fast, fast), QStringLiteral("B  TK17 基值  样本 1000（0.5000 s）  值 1120"));
}

TEST(CursorPair, TheHoverReadoutStatesTheRateWithSeconds)
{
    const Readout r = At(0, 3, 1234, 1500);
    EXPECT_EQ(ReadoutText(r), QStringLiteral("TK03 基值  样本 1234  值 1500"));
    const SampleTime rate(100), unknown;
    // Seconds and the rate appear only for a known rate, and an unknown rate gives the same text
    // as passing none.
    EXPECT_EQ(ReadoutText(r, &rate), QStringLiteral("TK03 基值  样本 1234（12.34 s）  值 1500  （100.0 帧/s）"));
    EXPECT_EQ(ReadoutText(r, &unknown), QStringLiteral("TK03 基值  样本 1234  值 1500"));
}

} // namespace
