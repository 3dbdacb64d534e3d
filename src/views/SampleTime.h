#pragma once

#include <QString>

// Sample numbers as seconds. A run numbers its frames from 0 on, so frame n
// came n / rate seconds after the run's first, at the run's measured frame
// rate (live: the link's frames per second; replayed journal: its frames over
// its time). A data file holds no clock: its rate is not known.
class SampleTime
{
public:
    SampleTime() = default;
    explicit SampleTime(double framesPerSecond) { SetRate(framesPerSecond); }

    // Not above 0, or not a finite number: the rate is not known.
    void SetRate(double framesPerSecond);
    bool Known() const { return m_rate > 0; }
    double Rate() const { return m_rate; }

    // Both need a known rate.
    double Seconds(double sample) const { return sample / m_rate; }
    double Sample(double seconds) const { return seconds * m_rate; }

    // Places after the point that tell one sample from the next (at most 6).
    int Decimals() const;
    // "12.34 s" with Decimals() places.
    QString SecondsText(double sample) const;
    // "100.0 帧/s", or "帧率未知".
    QString RateText() const;

    bool operator==(const SampleTime &) const = default;

private:
    double m_rate = 0;
};

// A tick step in seconds of 1, 2, 2.5 or 5 times a power of ten, about
// `span` / `ticks` long.
double SecondsTickStep(double span, int ticks);
// Places after the point that show every multiple of `step` exactly (at most 6).
int DecimalsForStep(double step);
