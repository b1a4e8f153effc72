#pragma once

#include "base/Clock.h"
#include "base/MessagePoster.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// The controller's message queue and window timers.
//
// Messages are numbered, with two integer parameters. Post() queues a message for
// later handling on the loop's thread and may be called from any thread; Send()
// calls the handler at once on the caller's thread. Timers are kept by id: each tick
// posts the timer's message with wParam = lParam = 0 (or runs a task, for the
// one-tick start-up timers), so a timer never does work itself.
//
// The loop never re-enters a handler: messages are handled one at a time, and a
// ProcessPending() called from inside a handler does nothing. A handler that wants
// another message handled at once uses Send(), which is a plain call.
//
// Driving the loop:
//  - Run() blocks until Quit(), sleeping until the next timer is due or a post
//    arrives.
//  - ProcessPending() handles what is due now and returns; a GUI toolkit can pump
//    the loop with it, using SetWakeCallback() and NextDueIn() to know when.
//  - RunFor() with a CManualClock advances virtual time timer tick by timer tick,
//    handling each tick's message before the next, so tests never sleep. With a
//    real clock it runs like Run() for that long.
class CEventLoop : public CMessagePoster {
public:
    using Handler = std::function<long(unsigned message, intptr_t wParam, intptr_t lParam)>;
    using Task = std::function<void()>;

    explicit CEventLoop(CClock& clock);
    ~CEventLoop();
    CEventLoop(const CEventLoop&) = delete;
    CEventLoop& operator=(const CEventLoop&) = delete;

    CClock& Clock() const { return m_clock; }

    void SetHandler(Handler handler);
    // Called (from any thread) whenever the loop has new work or a new timer
    // deadline: a post, a task, a timer start, WakeUp(). Must not block nor
    // call into the loop. Once SetWakeCallback returns, no thread is still in
    // the callback it replaced, so its owner may free what that one used.
    void SetWakeCallback(std::function<void()> wake);

    // Thread-safe; wakes the loop.
    void Post(unsigned message, intptr_t wParam = 0, intptr_t lParam = 0) override;
    // Runs `task` on the loop's thread, in order with the posted messages.
    void PostTask(Task task);
    // Calls the handler now on this thread; returns its result (0 without a handler).
    long Send(unsigned message, intptr_t wParam = 0, intptr_t lParam = 0);

    // Starts a periodic timer whose first tick comes one period from now. Returns
    // false and changes nothing when a timer with this id is already running.
    // Periods below 1 ms count as 1 ms.
    bool StartTimer(unsigned timerId, long long periodMs, unsigned message);
    // Same, but each tick runs `onTick` on the loop's thread instead of posting a
    // message (a one-tick timer stops itself from its task).
    bool StartTaskTimer(unsigned timerId, long long periodMs, Task onTick);
    // Returns false when the timer is not running. A tick already queued for it is
    // dropped.
    bool StopTimer(unsigned timerId);
    bool IsTimerRunning(unsigned timerId) const;
    std::vector<unsigned> RunningTimers() const;
    void StopAllTimers();

    // Handles the messages queued before the call and the timer ticks due now, in
    // order; returns how many were handled. Returns 0 when called from a handler.
    int ProcessPending();
    // Handles messages and timers until Quit().
    void Run();
    // Thread-safe: makes Run() or RunFor() return after the current message.
    // A Quit() while neither runs ends the next one at once.
    void Quit();
    // Runs for `span` of the clock's time; see the class comment. Returns the
    // number of messages and ticks handled.
    int RunFor(std::chrono::milliseconds span);
    int RunFor(long long ms) { return RunFor(std::chrono::milliseconds(ms)); }

    // Time until the loop has work: 0 when messages are queued or a timer is
    // overdue, empty when nothing is queued and no timer runs.
    std::optional<std::chrono::milliseconds> NextDueIn() const;
    size_t PendingCount() const;
    // Wakes a waiting Run() so it re-checks its queue and timers.
    void WakeUp();

private:
    struct STimer {
        long long periodMs = 0;
        unsigned message = 0;
        Task task;
        CClock::MonoTime due;
        uint64_t generation = 0;
        bool tickQueued = false;
    };
    struct SItem {
        unsigned message = 0;
        intptr_t wParam = 0;
        intptr_t lParam = 0;
        Task task;
        bool fromTimer = false;
        unsigned timerId = 0;
        uint64_t generation = 0;
    };

    bool StartTimerImpl(unsigned timerId, long long periodMs, unsigned message, Task task);
    void Enqueue(SItem item);
    void EnqueueDueTimersLocked(CClock::MonoTime now);
    std::optional<CClock::MonoTime> EarliestDueLocked() const;
    void Dispatch(SItem& item);
    void NotifyWake();
    int RunUntil(std::optional<CClock::MonoTime> deadline);
    int RunVirtual(std::chrono::milliseconds span);
    int Drain();

    CClock& m_clock;
    CManualClock* m_manualClock = nullptr;
    int m_clockListener = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<SItem> m_queue;
    std::map<unsigned, STimer> m_timers;
    uint64_t m_nextGeneration = 1;
    bool m_quit = false;
    bool m_woken = false;
    bool m_dispatching = false;

    std::mutex m_callbackMutex;
    Handler m_handler;
    // Held while the wake callback runs (see SetWakeCallback).
    std::mutex m_wakeMutex;
    std::function<void()> m_wake;
};
