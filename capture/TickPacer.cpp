#include "capture/TickPacer.h"

using std::chrono::steady_clock;

steady_clock::time_point NextTickAfter(steady_clock::time_point due, steady_clock::time_point now,
                                       steady_clock::duration period) {
    if (period <= steady_clock::duration::zero()) {
        return now;
    }
    steady_clock::time_point next = due + period;
    if (next <= now) {
        next += period * ((now - next) / period + 1);
    }
    return next;
}

CSteadyTickPacer::CSteadyTickPacer(steady_clock::duration period) : m_period(period) {}

void CSteadyTickPacer::Rearm() {
    std::lock_guard lock(m_mutex);
    m_interrupted = false;
    m_due = steady_clock::now() + m_period;
}

bool CSteadyTickPacer::WaitForTick() {
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_until(lock, m_due, [this] { return m_interrupted; })) {
        return false;
    }
    // Deadlines advance from the previous one, not from now, so the clock
    // does not drift by the time its jobs take.
    m_due = NextTickAfter(m_due, steady_clock::now(), m_period);
    return true;
}

void CSteadyTickPacer::Interrupt() {
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
    m_wake.notify_all();
}
