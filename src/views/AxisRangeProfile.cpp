#include "AxisRangeProfile.h"

#include "platform/IniProfile.h"

#include <QSettings>

QString AxisRangeSection(int chart)
{
    switch (chart) {
    case kBaseChart:
        return QStringLiteral("RawData");
    case kCurrentChart:
        return QStringLiteral("BaseLine");
    default:
        return QStringLiteral("Differ");
    }
}

AxisRange DefaultAxisRange(int chart)
{
    return chart == kDifferenceChart ? AxisRange{-5, 5} : AxisRange{0, 3000};
}

AxisRange LoadAxisRange(int chart)
{
    // The application profile: organisation and application name are set at start-up.
    QSettings settings;
    settings.beginGroup(AxisRangeSection(chart));
    const AxisRange defaults = DefaultAxisRange(chart);
    AxisRange range;
    range.minimum = IniProfile::parseInt(
        settings.value(QStringLiteral("MIN"), QString::number(defaults.minimum)).toString());
    range.maximum = IniProfile::parseInt(
        settings.value(QStringLiteral("MAX"), QString::number(defaults.maximum)).toString());
    return range;
}

void SaveAxisRange(int chart, const AxisRange &range)
{
    QSettings settings;
    settings.beginGroup(AxisRangeSection(chart));
    settings.setValue(QStringLiteral("MIN"), QString::number(range.minimum));
    settings.setValue(QStringLiteral("MAX"), QString::number(range.maximum));
}

ShownAxisSpan AxisSpanToShow(const AxisRange &range)
{
    if (range.minimum == range.maximum)
        return {double(range.minimum) - 1, double(range.maximum) + 1};
    return {double(range.minimum), double(range.maximum)};
}

bool LoadAutoRange(int chart)
{
    QSettings settings;
    settings.beginGroup(AxisRangeSection(chart));
    // A chart nobody has given a range follows its data, so that the first
    // presses are seen whole rather than clipped by a range set for nothing.
    const bool rangeSet = settings.contains(QStringLiteral("MIN")) || settings.contains(QStringLiteral("MAX"));
    const QString fallback = rangeSet ? QStringLiteral("0") : QStringLiteral("1");
    return IniProfile::parseInt(settings.value(QStringLiteral("AUTO"), fallback).toString()) != 0;
}

void SaveAutoRange(int chart, bool on)
{
    QSettings settings;
    settings.beginGroup(AxisRangeSection(chart));
    settings.setValue(QStringLiteral("AUTO"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool LoadTimeInSeconds()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("TimeAxis"));
    return IniProfile::parseInt(settings.value(QStringLiteral("SECONDS"), QStringLiteral("0")).toString()) != 0;
}

void SaveTimeInSeconds(bool on)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("TimeAxis"));
    settings.setValue(QStringLiteral("SECONDS"), on ? QStringLiteral("1") : QStringLiteral("0"));
}
