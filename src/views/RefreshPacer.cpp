#include "RefreshPacer.h"

#include <algorithm>
#include <cmath>

RefreshPacer::RefreshPacer(int frameMs, double cpuShare, QObject *parent)
    : QObject(parent), m_frameMs(frameMs), m_cpuShare(cpuShare)
{
    m_timer.setSingleShot(true);
    // Precise: the coarse default may round 33 ms up to 50.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RefreshPacer::Fire);
    m_clock.start();
}

void RefreshPacer::SetOnScreenCheck(std::function<bool()> onScreen, std::function<bool()> visible)
{
    m_onScreen = std::move(onScreen);
    m_visible = std::move(visible);
}

namespace {
// The share is kept on average over this much time.
constexpr double kAveragedSeconds = 1.0;
} // namespace

int RefreshPacer::IntervalMs() const
{
    const double byCpu = (m_debt - m_cpuShare * kAveragedSeconds) / m_cpuShare * 1000.0;
    return std::max(m_frameMs, int(std::ceil(byCpu)));
}

void RefreshPacer::Changed()
{
    if (m_pending)
        return;
    // Not shown at all (a page behind another): showing it asks again.
    if (m_visible && !m_visible())
        return;
    m_pending = true;
    Arm();
}

qint64 RefreshPacer::NextDueNs() const
{
    // Due an interval after the last refresh was due, not after it ran: a
    // timer firing a little late now and then must not slow the pace.
    return m_lastDueNs + qint64(IntervalMs()) * 1000000;
}

void RefreshPacer::Arm()
{
    int wait = 0;
    if (m_lastStartNs >= 0)
        wait = int(std::max<qint64>(0, (NextDueNs() - m_clock.nsecsElapsed() + 999999) / 1000000));
    m_timer.start(wait);
}

void RefreshPacer::Cancel()
{
    m_pending = false;
    m_timer.stop();
}

void RefreshPacer::Fire()
{
    if (m_onScreen && !m_onScreen()) {
        // Minimised or covered: look again now and then. Not shown at all:
        // nothing to do until showing the view asks again.
        if (m_visible && m_visible())
            m_timer.start(kOffScreenPollMs);
        else
            m_pending = false;
        return;
    }
    m_pending = false;
    // The interval runs from one refresh's start to the next's, so that the
    // time a refresh takes does not stretch the pace.
    const qint64 now = m_clock.nsecsElapsed();
    const bool first = m_lastStartNs < 0;
    const double paidBack = first ? 0 : double(now - m_lastStartNs) / 1e9 * m_cpuShare;
    // On time (within an interval of when it was due): keep the beat. Late
    // because nothing changed meanwhile: the beat starts again from now.
    const qint64 due = NextDueNs();
    m_lastDueNs = !first && now >= due && now - due < qint64(m_frameMs) * 1000000 ? due : now;
    m_lastStartNs = now;
    const double before = ThreadCpuSeconds();
    const double extra = m_extraCpu;
    m_extraCpu = 0;
    emit refresh();
    // The paint work of the previous refresh came in since; count it with this one.
    const double spent = ThreadCpuSeconds() - before + extra;
    m_lastCpu = spent;
    m_cpuPerRefresh = m_cpuPerRefresh == 0 ? spent : 0.75 * m_cpuPerRefresh + 0.25 * spent;
    m_debt = std::max(0.0, m_debt - paidBack) + spent;
    emit refreshed();
}
