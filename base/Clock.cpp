/*
 * Implements the real and manual clocks and a waiter that pauses a thread in clock time. Each
 * change of a manual clock runs its listeners, and a CClockWaiter on a manual clock registers one
 * that wakes its condition variable, so a waiting worker rechecks its due time whenever a test
 * moves the clock.
 */
#include "base/Clock.h"

std::tm CClock::ToLocalTime(WallTime t) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    // localtime_r fills the caller's struct rather than a shared static one, so threads can
    // convert at once.
    localtime_r(&seconds, &local);
    return local;
}

CClock& SystemClock() {
    static CRealClock clock;
    return clock;
}

CManualClock::CManualClock() : m_mono(std::chrono::hours(1)) {
    SetLocal(2011, 3, 5, 9, 7, 2);
}

CClock::WallTime CManualClock::Now() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wall;
}

CClock::MonoTime CManualClock::Monotonic() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mono;
}

void CManualClock::Set(WallTime wall) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wall = wall;
    }
    // Listeners run only after m_mutex is released, so one that reads Now() or Monotonic() does
    // not lock it a second time.
    Notify();
}

void CManualClock::SetLocal(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // For 2011-03-05 the fields become year 111 and month 2; -1 lets mktime decide daylight
    // saving.
    local.tm_isdst = -1;
    Set(std::chrono::system_clock::from_time_t(std::mktime(&local)));
}

void CManualClock::Advance(std::chrono::milliseconds step) {
    if (step.count() < 0) {
        return; // monotonic time never runs backwards
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wall += step;
        m_mono += step;
    }
    Notify();
}

int CManualClock::AddListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    // Ids start at 1, so 0 stays free to mean "no listener" in CClockWaiter.
    int id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    return id;
}

void CManualClock::RemoveListener(int id) {
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    m_listeners.erase(id);
}

void CManualClock::Notify() {
    // Called under the listener lock so that a listener removed by its owner's
    // destructor can never run afterwards. Listeners must not add or remove listeners.
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    for (auto& [id, fn] : m_listeners) {
        fn();
    }
}

CClockWaiter::CClockWaiter(CClock& clock) : m_clock(clock) {
    if (m_clock.IsManual()) {
        m_listener = m_clock.AddListener([this] {
            // Taking the waiter's lock before notifying keeps a wake-up from falling between a
            // waiter's check of its predicate and its sleep.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_wake.notify_all();
        });
    }
}

CClockWaiter::~CClockWaiter() {
    if (m_listener != 0) {
        m_clock.RemoveListener(m_listener);
    }
}

bool CClockWaiter::WaitUntil(CClock::MonoTime due) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto done = [&] { return m_interrupted || m_clock.Monotonic() >= due; };
    if (m_clock.IsManual()) {
        // No deadline here: only a listener call or Interrupt wakes it, and the predicate then
        // compares the manual monotonic time.
        m_wake.wait(lock, done);
    } else {
        m_wake.wait_until(lock, due, done);
    }
    // An interrupt wins even when the due time was reached as well.
    return !m_interrupted;
}

void CClockWaiter::Interrupt() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interrupted = true;
    m_wake.notify_all();
}

void CClockWaiter::Rearm() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interrupted = false;
}

bool CClockWaiter::IsInterrupted() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_interrupted;
}
