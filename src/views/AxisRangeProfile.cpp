/*
 * Keeps the waveform charts' vertical ranges, their auto-range switches and the time-axis unit in
 * the user's profile. Each value sits under a "Section/NAME" key, with one section per chart, and
 * is read back with IniProfile::parseInt, falling back to built-in defaults.
 */
#include "AxisRangeProfile.h"

#include "platform/IniProfile.h"
#include "platform/UserProfile.h"

QString AxisRangeSection(int chart)
{
    switch (chart) {
    case kBaseChart:
        return QStringLiteral("RawData");
    case kCurrentChart:
        return QStringLiteral("BaseLine");
    // Any index other than base and current, including one out of range, maps to "Differ".
    default:
        return QStringLiteral("Differ");
    }
}

AxisRange DefaultAxisRange(int chart)
{
    // The difference chart is centred on zero; the other charts run from 0 to 3000.
    return chart == kDifferenceChart ? AxisRange{-5, 5} : AxisRange{0, 3000};
}

namespace {
QString Key(int chart, const char *name)
{
    return AxisRangeSection(chart) + u'/' + QLatin1String(name);
}
} // namespace

AxisRange LoadAxisRange(int chart)
{
    // The user's profile (platform/UserProfile.h).
    const AxisRange defaults = DefaultAxisRange(chart);
    AxisRange range;
    // The default is passed as decimal text, so a missing key parses exactly like a stored one.
    range.minimum = IniProfile::parseInt(ProfileValue(Key(chart, "MIN"), QString::number(defaults.minimum)));
    range.maximum = IniProfile::parseInt(ProfileValue(Key(chart, "MAX"), QString::number(defaults.maximum)));
    return range;
}

void SaveAxisRange(int chart, const AxisRange &range)
{
    SetProfileValue(Key(chart, "MIN"), QString::number(range.minimum));
    SetProfileValue(Key(chart, "MAX"), QString::number(range.maximum));
}

ShownAxisSpan AxisSpanToShow(const AxisRange &range)
{
    // For example, {7, 7} is shown as 6 to 8.
    if (range.minimum == range.maximum)
        return {double(range.minimum) - 1, double(range.maximum) + 1};
    return {double(range.minimum), double(range.maximum)};
}

bool LoadAutoRange(int chart)
{
    // A chart nobody has given a range follows its data, so that the first
    // presses are seen whole rather than clipped by a range set for nothing.
    const bool rangeSet = ProfileContains(Key(chart, "MIN")) || ProfileContains(Key(chart, "MAX"));
    // The fallback is "0" as soon as either MIN or MAX exists in the chart's section.
    const QString fallback = rangeSet ? QStringLiteral("0") : QStringLiteral("1");
    return IniProfile::parseInt(ProfileValue(Key(chart, "AUTO"), fallback)) != 0;
}

void SaveAutoRange(int chart, bool on)
{
    SetProfileValue(Key(chart, "AUTO"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool LoadTimeInSeconds()
{
    return IniProfile::parseInt(ProfileValue(QStringLiteral("TimeAxis/SECONDS"), QStringLiteral("0"))) != 0;
}

void SaveTimeInSeconds(bool on)
{
    SetProfileValue(QStringLiteral("TimeAxis/SECONDS"), on ? QStringLiteral("1") : QStringLiteral("0"));
}
