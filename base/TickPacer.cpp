#include "base/TickPacer.h"

CClock::MonoTime NextTickAfter(CClock::MonoTime due, CClock::MonoTime now,
                               CClock::MonoTime::duration period) {
    if (period <= CClock::MonoTime::duration::zero()) {
        return now;
    }
    CClock::MonoTime next = due + period;
    if (next <= now) {
        next += period * ((now - next) / period + 1);
    }
    return next;
}

CClockTickPacer::CClockTickPacer(CClock& clock, std::chrono::milliseconds period)
    : m_period(period), m_waiter(clock) {}

void CClockTickPacer::Rearm() {
    m_waiter.Rearm();
    m_due = m_waiter.Clock().Monotonic() + m_period;
}

bool CClockTickPacer::WaitForTick() {
    if (!m_waiter.WaitUntil(m_due)) {
        return false;
    }
    // Deadlines advance from the previous one, not from now, so the clock
    // does not drift by the time its jobs take.
    m_due = NextTickAfter(m_due, m_waiter.Clock().Monotonic(), m_period);
    return true;
}

void CClockTickPacer::Interrupt() {
    m_waiter.Interrupt();
}
