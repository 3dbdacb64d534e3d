#pragma once

#include "AxisRangeProfile.h"
#include "SampleTime.h"

#include <QObject>

#include <array>

class QAction;
class QCustomPlot;
class QMenu;

// The charts' X axis in sample numbers or in seconds ("横轴：样本号" /
// "横轴：秒", remembered). The charts keep sample numbers as their
// coordinates; with seconds chosen and the run's frame rate known, the ticks
// fall on round seconds and are labelled in seconds, and the axis says the
// rate. Until the rate is known the axis stays in sample numbers.
class WaveTimeAxis : public QObject
{
    Q_OBJECT
public:
    WaveTimeAxis(const std::array<QCustomPlot *, kWaveChartCount> &charts, QObject *parent = nullptr);

    // The two menu items, each with its command id in the "commandId" property.
    void AddMenuItems(QMenu *menu, int samplesId, int secondsId);

    bool SecondsChosen() const { return m_seconds; }
    void SetSecondsChosen(bool on);
    // A rate within this share of the one in use is taken as the same.
    static constexpr double kRateStep = 0.001;

    // The run's frame rate; 0 when not known (a data file, the first second of a run).
    void SetRate(double framesPerSecond);
    const SampleTime &Rate() const { return m_time; }
    // The time the X axis shows: the rate while seconds are chosen and it is
    // known, else null (sample numbers).
    const SampleTime *Shown() const { return m_seconds && m_time.Known() ? &m_time : nullptr; }

signals:
    // The axis changed how it labels its ticks.
    void changed();
    // The rate or the axis changed: what states times or the rate is out of date.
    void rateChanged();

private:
    void apply();

    std::array<QCustomPlot *, kWaveChartCount> m_charts;
    bool m_seconds = false;
    SampleTime m_time;
    bool m_shown = false; // seconds were shown at the last apply()
    QAction *m_samplesItem = nullptr;
    QAction *m_secondsItem = nullptr;
};
