#pragma once

#include <chrono>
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
};

// The system's real clocks.
class CRealClock : public CClock {
public:
    WallTime Now() const override { return std::chrono::system_clock::now(); }
    MonoTime Monotonic() const override { return std::chrono::steady_clock::now(); }
};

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

    int AddListener(std::function<void()> listener);
    void RemoveListener(int id);

private:
    void Notify();

    mutable std::mutex m_mutex;
    WallTime m_wall;
    MonoTime m_mono;
    std::mutex m_listenerMutex;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 1;
};
