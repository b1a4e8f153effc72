#include "app/EventLoop.h"

#include <algorithm>

using namespace std::chrono;

CEventLoop::CEventLoop(CClock& clock) : m_clock(clock) {
    // With a manual clock, a waiting Run() has no real deadline to sleep to: it is
    // woken whenever the test moves the clock instead.
    m_manualClock = dynamic_cast<CManualClock*>(&clock);
    if (m_manualClock != nullptr) {
        m_clockListener = m_manualClock->AddListener([this] { WakeUp(); });
    }
}

CEventLoop::~CEventLoop() {
    if (m_manualClock != nullptr) {
        m_manualClock->RemoveListener(m_clockListener);
    }
}

void CEventLoop::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_handler = std::move(handler);
}

void CEventLoop::SetWakeCallback(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_wake = std::move(wake);
}

void CEventLoop::Post(unsigned message, intptr_t wParam, intptr_t lParam) {
    SItem item;
    item.message = message;
    item.wParam = wParam;
    item.lParam = lParam;
    Enqueue(std::move(item));
}

void CEventLoop::PostTask(Task task) {
    SItem item;
    item.task = std::move(task);
    Enqueue(std::move(item));
}

long CEventLoop::Send(unsigned message, intptr_t wParam, intptr_t lParam) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        handler = m_handler;
    }
    return handler ? handler(message, wParam, lParam) : 0;
}

void CEventLoop::Enqueue(SItem item) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(item));
    }
    m_cv.notify_all();
    NotifyWake();
}

bool CEventLoop::StartTimer(unsigned timerId, long long periodMs, unsigned message) {
    return StartTimerImpl(timerId, periodMs, message, nullptr);
}

bool CEventLoop::StartTaskTimer(unsigned timerId, long long periodMs, Task onTick) {
    return StartTimerImpl(timerId, periodMs, 0, std::move(onTick));
}

bool CEventLoop::StartTimerImpl(unsigned timerId, long long periodMs, unsigned message, Task task) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_timers.count(timerId) != 0) {
            return false;
        }
        STimer timer;
        timer.periodMs = std::max(1LL, periodMs);
        timer.message = message;
        timer.task = std::move(task);
        timer.due = m_clock.Monotonic() + milliseconds(timer.periodMs);
        timer.generation = m_nextGeneration++;
        m_timers.emplace(timerId, std::move(timer));
        m_woken = true;
    }
    // A waiting loop must shorten its sleep to the new deadline.
    m_cv.notify_all();
    NotifyWake();
    return true;
}

bool CEventLoop::StopTimer(unsigned timerId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Its queued tick, if any, no longer matches a running timer and is dropped
    // when reached.
    return m_timers.erase(timerId) != 0;
}

bool CEventLoop::IsTimerRunning(unsigned timerId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timers.count(timerId) != 0;
}

std::vector<unsigned> CEventLoop::RunningTimers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<unsigned> ids;
    for (const auto& [id, timer] : m_timers) {
        ids.push_back(id);
    }
    return ids;
}

void CEventLoop::StopAllTimers() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timers.clear();
}

void CEventLoop::EnqueueDueTimersLocked(CClock::MonoTime now) {
    std::vector<std::pair<CClock::MonoTime, unsigned>> due;
    for (const auto& [id, timer] : m_timers) {
        if (timer.due <= now) {
            due.emplace_back(timer.due, id);
        }
    }
    std::sort(due.begin(), due.end());
    for (const auto& [when, id] : due) {
        STimer& timer = m_timers[id];
        // Like a window timer, a timer has at most one tick waiting: a loop that
        // fell behind gets one tick, not a burst, and keeps the timer's phase.
        if (!timer.tickQueued) {
            SItem item;
            item.message = timer.message;
            item.task = timer.task;
            item.fromTimer = true;
            item.timerId = id;
            item.generation = timer.generation;
            m_queue.push_back(std::move(item));
            timer.tickQueued = true;
        }
        const milliseconds period(timer.periodMs);
        const auto missed = (now - timer.due) / period;
        timer.due += period * (missed + 1);
    }
}

std::optional<CClock::MonoTime> CEventLoop::EarliestDueLocked() const {
    std::optional<CClock::MonoTime> earliest;
    for (const auto& [id, timer] : m_timers) {
        if (!earliest || timer.due < *earliest) {
            earliest = timer.due;
        }
    }
    return earliest;
}

void CEventLoop::Dispatch(SItem& item) {
    if (item.task) {
        item.task();
        return;
    }
    Send(item.message, item.wParam, item.lParam);
}

int CEventLoop::ProcessPending() {
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_dispatching) {
            return 0;
        }
        m_dispatching = true;
        EnqueueDueTimersLocked(m_clock.Monotonic());
        count = m_queue.size();
    }
    struct SReset {
        CEventLoop* loop;
        ~SReset() {
            std::lock_guard<std::mutex> lock(loop->m_mutex);
            loop->m_dispatching = false;
        }
    } reset{this};

    // Only what was queued on entry: a handler that posts again does not keep
    // this call from returning.
    int handled = 0;
    for (size_t i = 0; i < count; ++i) {
        SItem item;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.empty()) {
                break;
            }
            item = std::move(m_queue.front());
            m_queue.pop_front();
            if (item.fromTimer) {
                auto it = m_timers.find(item.timerId);
                if (it == m_timers.end() || it->second.generation != item.generation) {
                    continue; // the timer was stopped (or restarted) after this tick
                }
                it->second.tickQueued = false;
            }
        }
        Dispatch(item);
        ++handled;
    }
    return handled;
}

int CEventLoop::Drain() {
    int total = 0;
    for (;;) {
        int handled = ProcessPending();
        total += handled;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_quit || m_queue.empty() || m_dispatching) {
            return total;
        }
    }
}

void CEventLoop::Run() {
    RunUntil(std::nullopt);
}

int CEventLoop::RunFor(milliseconds span) {
    if (m_manualClock != nullptr) {
        return RunVirtual(span);
    }
    return RunUntil(m_clock.Monotonic() + span);
}

int CEventLoop::RunUntil(std::optional<CClock::MonoTime> deadline) {
    int total = 0;
    for (;;) {
        total += ProcessPending();
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_quit) {
            m_quit = false;
            return total;
        }
        if (m_dispatching) {
            return total; // called from a handler: never nest the loop
        }
        const auto now = m_clock.Monotonic();
        if (deadline && now >= *deadline) {
            return total;
        }
        if (!m_queue.empty() || m_woken) {
            m_woken = false;
            continue;
        }
        std::optional<CClock::MonoTime> wakeAt = EarliestDueLocked();
        if (deadline && (!wakeAt || *deadline < *wakeAt)) {
            wakeAt = deadline;
        }
        auto ready = [this] { return m_quit || m_woken || !m_queue.empty(); };
        if (!wakeAt || m_manualClock != nullptr) {
            // Nothing is due by real time: sleep until a post, a timer start or a
            // move of the manual clock wakes us.
            m_cv.wait(lock, ready);
        } else if (*wakeAt > now) {
            m_cv.wait_for(lock, *wakeAt - now, ready);
        }
        m_woken = false;
    }
}

int CEventLoop::RunVirtual(milliseconds span) {
    const auto end = m_clock.Monotonic() + span;
    int total = Drain();
    for (;;) {
        std::optional<CClock::MonoTime> next;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_quit) {
                m_quit = false;
                return total;
            }
            if (m_dispatching) {
                return total;
            }
            next = EarliestDueLocked();
        }
        const auto now = m_clock.Monotonic();
        if (!next || *next > end) {
            if (end > now) {
                m_manualClock->Advance(duration_cast<milliseconds>(end - now));
            }
            return total + Drain();
        }
        if (*next > now) {
            m_manualClock->Advance(duration_cast<milliseconds>(*next - now));
        }
        total += Drain();
    }
}

void CEventLoop::Quit() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_cv.notify_all();
    NotifyWake();
}

std::optional<milliseconds> CEventLoop::NextDueIn() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_queue.empty()) {
        return milliseconds(0);
    }
    auto earliest = EarliestDueLocked();
    if (!earliest) {
        return std::nullopt;
    }
    const auto now = m_clock.Monotonic();
    if (*earliest <= now) {
        return milliseconds(0);
    }
    // Round up so a GUI timer set to this never fires just before the tick is due.
    return ceil<milliseconds>(*earliest - now);
}

size_t CEventLoop::PendingCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void CEventLoop::WakeUp() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_cv.notify_all();
    NotifyWake();
}

void CEventLoop::NotifyWake() {
    // Called under the lock: a window that drops its callback and closes the
    // file it writes to must not have a late post write to that file, or to
    // another that took its number.
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    if (m_wake) {
        m_wake();
    }
}
