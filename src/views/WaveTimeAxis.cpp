#include "WaveTimeAxis.h"

#include <QActionGroup>
#include <QMenu>

#include <qcustomplot.h>

#include <cmath>

namespace {
// Ticks on round seconds of a chart whose coordinates are sample numbers.
class SecondsTicker : public QCPAxisTicker
{
public:
    explicit SecondsTicker(const SampleTime &time) : m_time(time) {}

protected:
    double getTickStep(const QCPRange &range) override
    {
        m_step = SecondsTickStep(m_time.Seconds(range.size()), tickCount());
        m_decimals = DecimalsForStep(m_step);
        return m_time.Sample(m_step);
    }
    int getSubTickCount(double) override
    {
        const double mantissa = m_step / std::pow(10.0, std::floor(std::log10(m_step)));
        return std::abs(mantissa - 2) < 1e-9 ? 3 : 4;
    }
    QString getTickLabel(double tick, const QLocale &, QChar, int) override
    {
        // Multiples of the step: rounded to it, so that no 0.30000000004 shows.
        const double seconds = std::round(m_time.Seconds(tick) / m_step) * m_step;
        return QString::number(seconds == 0 ? 0.0 : seconds, 'f', m_decimals);
    }

private:
    const SampleTime &m_time;
    double m_step = 1;
    int m_decimals = 0;
};
} // namespace

WaveTimeAxis::WaveTimeAxis(const std::array<QCustomPlot *, kWaveChartCount> &charts, QObject *parent)
    : QObject(parent), m_charts(charts), m_seconds(LoadTimeInSeconds())
{
}

void WaveTimeAxis::AddMenuItems(QMenu *menu, int samplesId, int secondsId)
{
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    m_samplesItem = menu->addAction(QStringLiteral("横轴：样本号"));
    m_secondsItem = menu->addAction(QStringLiteral("横轴：秒"));
    m_samplesItem->setProperty("commandId", samplesId);
    m_secondsItem->setProperty("commandId", secondsId);
    for (QAction *a : {m_samplesItem, m_secondsItem}) {
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { SetSecondsChosen(a == m_secondsItem); });
    }
    (m_seconds ? m_secondsItem : m_samplesItem)->setChecked(true);
}

void WaveTimeAxis::SetSecondsChosen(bool on)
{
    if (m_secondsItem)
        (on ? m_secondsItem : m_samplesItem)->setChecked(true);
    if (on == m_seconds)
        return;
    m_seconds = on;
    SaveTimeInSeconds(on);
    apply();
}

void WaveTimeAxis::SetRate(double framesPerSecond)
{
    const SampleTime before = m_time;
    const SampleTime next(framesPerSecond);
    // A run's mean rate moves by less and less as it goes on: a change under
    // kRateStep keeps the axis as it is, rather than redraw whole charts for
    // ticks that move by a fraction of a pixel.
    if (next == before
        || (next.Known() && before.Known() && std::abs(next.Rate() - before.Rate()) < kRateStep * before.Rate()))
        return;
    m_time = next;
    // Sample numbers on the axis: nothing to redraw, only the rate to tell.
    if (!m_seconds)
        emit rateChanged();
    else
        apply();
}

void WaveTimeAxis::apply()
{
    const bool shown = Shown() != nullptr;
    const QString label = shown ? QStringLiteral("时间 / s（%1）").arg(m_time.RateText()) : QString();
    for (QCustomPlot *chart : m_charts) {
        if (shown != m_shown)
            chart->xAxis->setTicker(shown ? QSharedPointer<QCPAxisTicker>(new SecondsTicker(m_time))
                                          : QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        chart->xAxis->setLabel(label);
    }
    m_shown = shown;
    emit changed();
    emit rateChanged();
}
