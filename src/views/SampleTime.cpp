/*
 * Converts between sample numbers and seconds at a run's frame rate, formats both for display, and
 * picks round tick steps and their decimal places for a seconds axis.
 */
#include "SampleTime.h"

#include <algorithm>
#include <cmath>

void SampleTime::SetRate(double framesPerSecond)
{
    m_rate = std::isfinite(framesPerSecond) && framesPerSecond > 0 ? framesPerSecond : 0;
}

int SampleTime::Decimals() const
{
    if (!Known())
        return 0;
    // One place per power of ten of the rate: 100 frames/s gives ceil(2) = 2 places (0.01 s), 250
    // gives ceil(2.4) = 3; the small offset keeps an exact power such as 1000 at 3.
    return std::clamp(int(std::ceil(std::log10(m_rate) - 1e-9)), 0, 6);
}

QString SampleTime::SecondsText(double sample) const
{
    return QStringLiteral("%1 s").arg(QString::number(Seconds(sample), 'f', Decimals()));
}

QString SampleTime::RateText() const
{
    if (!Known())
        return QStringLiteral("帧率未知");
    return QStringLiteral("%1 帧/s").arg(QString::number(m_rate, 'f', 1));
}

double SecondsTickStep(double span, int ticks)
{
    if (!(span > 0) || ticks < 1)
        return 1;
    const double exact = span / ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(exact)));
    const double mantissa = exact / magnitude;
    double nice = 10;
    // Example: span 7 over 5 ticks gives 1.4, which is above 1 × 1.25 but not above 2 × 1.25, so
    // the step is 2; a mantissa above 6.25 keeps 10.
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (mantissa <= m * 1.25) { // the nearest from below rather than always up
            nice = m;
            break;
        }
    return nice * magnitude;
}

int DecimalsForStep(double step)
{
    for (int d = 0; d < 6; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return d;
    }
    return 6;
}
