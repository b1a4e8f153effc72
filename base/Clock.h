#pragma once

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>

// The one source of time for the controller and every timer-driven rule, so that
// tests can drive hours and minutes without sleeping.
class CClock {
public:
    using WallTime = std::chrono::system_clock::time_point;
    using MonoTime = std::chrono::steady_clock::time_point;

    virtual ~CClock() = default;

    // Wall-clock time (dates, file names, log stamps).
    virtual WallTime Now() const = 0;
    // Time for periods and timers; never jumps with wall-clock changes.
    virtual MonoTime Monotonic() const = 0;

    // Now() broken down in the local time zone.
    std::tm LocalTime() const { return ToLocalTime(Now()); }

    static std::tm ToLocalTime(WallTime t);

    // A clock that moves only when told to has no real deadline to wait for:
    // waiters are woken by its listeners instead. Every other clock's
    // Monotonic() is the steady clock, so waits can use it as a deadline.
    virtual bool IsManual() const { return false; }
    // Listeners run after every change of a manual clock; real clocks never
    // call them. Returns an id for RemoveListener.
    virtual int AddListener(std::function<void()> /*listener*/) { return 0; }
    virtual void RemoveListener(int /*id*/) {}
};

// The system's real clocks.
class CRealClock : public CClock {
public:
    WallTime Now() const override { return std::chrono::system_clock::now(); }
    MonoTime Monotonic() const override { return std::chrono::steady_clock::now(); }
};

// The process's one real clock, for code that is not given one.
CClock& SystemClock();

// A clock that moves only when told to. Wall and monotonic time advance together;
// Set() moves the wall time alone (like the user changing the system clock).
// Thread-safe. Listeners run after every change, on the changing thread (the event
// loop uses this to re-check its timers while it waits in another thread); a listener
// must not add or remove listeners.
class CManualClock : public CClock {
public:
    // Starts at 2011-03-05 09:07:02 local time.
    CManualClock();

    WallTime Now() const override;
    MonoTime Monotonic() const override;

    void Set(WallTime wall);
    // Sets the wall time to a local date and time (month 1-12).
    void SetLocal(int year, int month, int day, int hour, int minute, int second = 0);
    void Advance(std::chrono::milliseconds step);
    void Advance(long long ms) { Advance(std::chrono::milliseconds(ms)); }

    bool IsManual() const override { return true; }
    int AddListener(std::function<void()> listener) override;
    void RemoveListener(int id) override;

private:
    void Notify();

    mutable std::mutex m_mutex;
    WallTime m_wall;
    MonoTime m_mono;
    std::mutex m_listenerMutex;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 1;
};

// A pause of a worker thread in the clock's time, which another thread can
// cut short: on a manual clock the pause ends when a test advances the clock.
class CClockWaiter {
public:
    explicit CClockWaiter(CClock& clock);
    ~CClockWaiter();
    CClockWaiter(const CClockWaiter&) = delete;
    CClockWaiter& operator=(const CClockWaiter&) = delete;

    CClock& Clock() const { return m_clock; }

    // Blocks until the clock reaches `due` (true) or Interrupt() (false).
    bool WaitUntil(CClock::MonoTime due);
    bool WaitFor(std::chrono::milliseconds span) { return WaitUntil(m_clock.Monotonic() + span); }
    // Ends the current and every later wait until Rearm().
    void Interrupt();
    void Rearm();
    bool IsInterrupted() const;

private:
    CClock& m_clock;
    int m_listener = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_interrupted = false;
};
