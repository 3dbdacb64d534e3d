#pragma once

#include "platform/ThreadCpuTime.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// When a live view redraws. Changed() asks for a refresh; it comes a frame
// interval after the previous one (about 30 a second for the waveforms) and
// only when something changed, and never while the view cannot be seen.
// Drawing may take cpuShare of one core, averaged over about a second: the
// CPU each refresh takes (its paint included) is a debt that the share pays
// back as time passes, and while the debt is above a second's share the next
// refresh waits until it is paid down. So an occasional expensive redraw (a
// zoom, the display's width stepping up) does not slow the pace that cheap
// ones can keep, and sustained expensive drawing is held to the share. CPU
// time, not wall time, so that a busy machine, which makes every redraw take
// longer on the clock, does not also make the view redraw less; and an idle
// one does not draw past the share.
class RefreshPacer : public QObject
{
    Q_OBJECT
public:
    // How often a hidden-but-visible view (minimised, covered) looks again.
    static constexpr int kOffScreenPollMs = 250;

    RefreshPacer(int frameMs, double cpuShare, QObject *parent = nullptr);

    // True when the view can be seen now; unset, always true. A view that is
    // not even visible is not polled: it calls Changed() when shown.
    void SetOnScreenCheck(std::function<bool()> onScreen, std::function<bool()> visible);

    // Something to show: a refresh follows, at the pace above; for a view
    // that is not visible, nothing until it is shown and asks again.
    void Changed();
    bool Pending() const { return m_pending; }
    // The refresh was done out of turn (a picture, a test): nothing pending.
    void Cancel();

    // Drawing work done for this view outside its refresh (a paint event).
    void AddDrawCpu(double seconds) { m_extraCpu += seconds; }
    // The smoothed CPU seconds per refresh; the wait after the last refresh
    // that the frame interval and the CPU share ask for.
    double CpuPerRefresh() const { return m_cpuPerRefresh; }
    // CPU seconds of the last refresh (with the paint work reported before it).
    double LastCpu() const { return m_lastCpu; }
    int IntervalMs() const;

signals:
    // Draw now. The CPU the handlers take is counted against the share.
    void refresh();
    // After each refresh, for measurements.
    void refreshed();

private:
    void Fire();
    void Arm();
    qint64 NextDueNs() const;

    int m_frameMs;
    double m_cpuShare;
    std::function<bool()> m_onScreen, m_visible;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastStartNs = -1; // when the last refresh ran, on m_clock (-1: none yet)
    qint64 m_lastDueNs = 0;    // when it was due
    bool m_pending = false;
    double m_cpuPerRefresh = 0;
    double m_debt = 0; // CPU seconds drawn and not yet paid back, at the last refresh
    double m_lastCpu = 0;
    double m_extraCpu = 0;
};
